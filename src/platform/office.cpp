/*
 * Turns an HTML page into a Writer document. The page's pictures are embedded as data addresses,
 * the page is re-encoded as UTF-8 with a byte-order mark and a body style is added, then a
 * headless office program converts it to ODT in a temporary folder. prepare does everything before
 * the converter runs, and finish reads the converter's output and copies it to the output folder.
 * convertForWriter and convertForWriterAsync differ only in how they wait for the process. A
 * Conversion carries the result, the temporary folder and the command line between these steps, so
 * it must outlive the process.
 */
#include "platform/office.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <memory>
#include <set>

// The environment variable wins even when it is set but empty, which gives no program. Otherwise
// soffice is looked for before libreoffice, and the first found is returned in the reader's path
// form.
std::string officeProgram() {
    if (qEnvironmentVariableIsSet("EBOOK_OFFICE_PROGRAM"))
        return utf8ToCp1251(qEnvironmentVariable("EBOOK_OFFICE_PROGRAM").toStdString());
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return readerPath(found.toStdString());
    }
    return {};
}

bool officeHasWindows(const std::string& program) {
    // A real installation keeps its window plug-ins beside soffice.bin; the window-less build has
    // none. Anything else (a wrapper of the user's) is taken at its word.
    const QDir dir =
        QFileInfo(QFileInfo(QString::fromStdString(nativePath(program))).canonicalFilePath()).dir();
    // canonicalFilePath follows symbolic links, so a launcher linked from the PATH is judged by
    // the folder of the file it points to.
    if (!dir.exists(QStringLiteral("soffice.bin"))) return true;
    return !dir.entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

namespace {

// word must already be lower case, since only the bytes of s are lowered. at must not exceed
// s.size(); a word running past the end gives false.
bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lowerCp1251(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Judges by the usual leading signature bytes of GIF, PNG, JPEG and BMP. substr on input shorter
// than the signature yields a shorter view that simply fails the comparison.
const char* mimeOf(std::string_view bytes) {
    if (bytes.substr(0, 4) == "GIF8") return "image/gif";
    if (bytes.substr(0, 4) == "\x89PNG") return "image/png";
    if (bytes.substr(0, 2) == "\xFF\xD8") return "image/jpeg";
    if (bytes.substr(0, 2) == "BM") return "image/bmp";
    return "application/octet-stream";
}

// The part after the last slash or backslash, or the whole ref when it has none; for example
// "pics/a.png" gives "a.png".
std::string fileNameOf(std::string_view ref) {
    size_t cut = ref.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? ref : ref.substr(cut + 1));
}

// The picture's bytes as a data address, or empty when it cannot be found inside root.
std::string pictureData(const std::string& ref, const std::string& folder,
                        const std::string& root) {
    const size_t colon = ref.find(':');
    if (colon != std::string::npos && colon > 1 && ref.find_first_of("/\\") > colon) return {};
    // The ref is tried against the page's folder first, then as "image\" plus its bare file name
    // there. An empty confined path or a failed read moves on to the next candidate.
    for (const std::string& candidate : {folder + ref, folder + "image\\" + fileNameOf(ref)}) {
        const std::string path = confinedPath(root, candidate);
        std::string bytes;
        if (path.empty() || !readFile(path, bytes)) continue;
        // fromRawData does not copy, which holds only because bytes lives until the base64 text
        // has been made.
        const QByteArray b64 =
            QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64();
        return std::string("data:") + mimeOf(bytes) + ";base64," + b64.toStdString();
    }
    return {};
}

} // namespace

// Only the parts that are usable are written. A face loses quotes, semicolons, braces, angle
// brackets, backslashes and control bytes, while bytes from 0x80 up are kept. A size of zero or
// less is left out, and so is a colour that is not exactly six hex digits. For example, "Arial",
// 12 and "000000" give "font-family: 'Arial'; font-size: 12pt; color: #000000;". When all three
// are unusable the result is empty.
std::string bodyStyleOf(std::string_view face, int pointSize, std::string_view colourHtml) {
    std::string clean;
    for (char c : face)
        if (c != '\'' && c != '"' && c != ';' && c != '{' && c != '}' && c != '<' && c != '>' &&
            c != '\\' && static_cast<unsigned char>(c) >= ' ')
            clean += c;
    std::string css;
    if (!clean.empty()) css += "font-family: '" + clean + "'; ";
    if (pointSize > 0) css += "font-size: " + std::to_string(pointSize) + "pt; ";
    if (colourHtml.size() == 6 &&
        colourHtml.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos)
        css += "color: #" + std::string(colourHtml) + "; ";
    if (!css.empty()) css.pop_back();
    return css;
}

std::string writerPage(std::string_view html, std::string_view bodyStyle) {
    // Writer's import guesses the code page of bytes it reads and takes Windows-1251 Cyrillic
    // for something else whatever the page declares; UTF-8 with its byte-order mark it never
    // mistakes, so the page is handed over as that, its declarations changed to match.
    std::string page = cp1251ToUtf8(html);
    static constexpr std::string_view kCharset = "charset=";
    // The upper-cased copy is rebuilt on every pass because each replacement changes the page's
    // length, which would shift the positions found in an older copy. This catches both <meta
    // charset=...> and the "charset=" inside a content attribute, in any case.
    for (size_t at = 0; (at = upperCp1251(page).find("CHARSET=", at)) != std::string::npos;) {
        size_t from = at + kCharset.size();
        // An opening quote is skipped so that only the name is replaced: charset="windows-1251"
        // becomes charset="utf-8". An empty name gets "utf-8" inserted.
        if (from < page.size() && (page[from] == '"' || page[from] == '\'')) ++from;
        size_t to = from;
        while (to < page.size() && (std::isalnum(static_cast<unsigned char>(page[to])) ||
                                    page[to] == '-' || page[to] == '_'))
            ++to;
        page.replace(from, to - from, "utf-8");
        // The search resumes from the value just written, so that value is not matched again.
        at = from;
    }
    if (!bodyStyle.empty()) {
        const std::string sheet =
            "<style type=\"text/css\">body { " + cp1251ToUtf8(bodyStyle) + " }</style>";
        const std::string upper = upperCp1251(page);
        size_t head = upper.find("<HEAD");
        // Only "<head" followed by ">" or a blank counts, so "<header" is passed over.
        while (head != std::string::npos && head + 5 < upper.size() && upper[head + 5] != '>' &&
               !isBlank(upper[head + 5]))
            head = upper.find("<HEAD", head + 5); // <header> is no head
        // The sheet goes right after the head's start tag, before the page's own style sheets, so
        // those still override it.
        if (head != std::string::npos) head = upper.find('>', head);
        if (head != std::string::npos)
            page.insert(head + 1, sheet);
        else
            page.insert(0, "<head>" + sheet + "</head>");
    }
    // These three bytes are the UTF-8 byte-order mark.
    return "\xEF\xBB\xBF" + page;
}

std::string embedPictures(std::string_view html, const std::string& folder, const std::string& root,
                          std::vector<std::string>& missing) {
    // Holds the upper-cased refs already reported, so a picture named twice, in any case, is
    // listed in missing once.
    std::set<std::string> named;
    std::string out;
    out.reserve(html.size());
    size_t at = 0;
    for (;;) {
        size_t tag = at;
        // A tag counts only as "<img" in any case followed by a blank; "<imgx" and "<img>" without
        // attributes are passed by.
        while (tag < html.size() && !(html[tag] == '<' && startsWithNoCase(html, tag + 1, "img") &&
                                      tag + 4 < html.size() && isBlank(html[tag + 4])))
            ++tag;
        if (tag >= html.size()) break;
        const size_t end = html.find('>', tag);
        // An unterminated tag ends the scan, and the rest of the page is copied unchanged after
        // the loop.
        if (end == std::string_view::npos) break;
        // The src attribute of this tag: its value's first and past-last byte.
        size_t valueFrom = 0, valueTo = 0;
        for (size_t i = tag + 4; i + 3 <= end; ++i) {
            // The byte before "src" must be a blank, so "data-src" is not taken; the "=" test
            // below skips "srcset".
            if (!isBlank(html[i - 1]) || !startsWithNoCase(html, i, "src")) continue;
            size_t j = i + 3;
            while (j < end && isBlank(html[j]))
                ++j;
            if (j >= end || html[j] != '=') continue;
            ++j;
            while (j < end && isBlank(html[j]))
                ++j;
            if (j < end && (html[j] == '"' || html[j] == '\'')) {
                const size_t close = html.find(html[j], j + 1);
                // When the closing quote lies beyond the tag, valueTo stays 0 and the tag is
                // copied unchanged.
                if (close == std::string_view::npos || close > end) break;
                valueFrom = j + 1;
                valueTo = close;
            } else {
                valueFrom = j;
                valueTo = j;
                while (valueTo < end && !isBlank(html[valueTo]))
                    ++valueTo;
            }
            break;
        }
        // A tag without a src, or with an empty one, is copied as it is.
        if (valueTo > valueFrom) {
            const std::string ref(html.substr(valueFrom, valueTo - valueFrom));
            const std::string data = pictureData(ref, folder, root);
            out.append(html.substr(at, valueFrom - at));
            if (data.empty()) {
                out += ref;
                // data: refs come back empty from pictureData but are already embedded, so they
                // are not reported as missing.
                if (ref.rfind("data:", 0) != 0 && named.insert(upperCp1251(ref)).second)
                    missing.push_back(ref);
            } else {
                out += data;
            }
            // The rest of the tag after the value, up to and including its ">".
            out.append(html.substr(valueTo, end + 1 - valueTo));
        } else {
            out.append(html.substr(at, end + 1 - at));
        }
        at = end + 1;
    }
    out.append(html.substr(std::min(at, html.size())));
    return out;
}

std::string officeDocumentPath(const std::string& outFolder) {
    // Writer keeps a ".~lock.<name>#" file beside a document it holds open. For example, when
    // export.odt is locked and export2.odt is not, the result is outFolder + "export2.odt". When
    // all 99 names are locked, export.odt is used anyway.
    for (int n = 1; n < 100; ++n) {
        const std::string name = n == 1 ? "export.odt" : "export" + std::to_string(n) + ".odt";
        if (!fileExists(outFolder + ".~lock." + name + "#")) return outFolder + name;
    }
    return outFolder + "export.odt";
}

std::vector<std::string> writerOpenArguments(const std::string& document) {
    // The office program takes a path of this system, not the reader's form of it.
    return {"--writer", readerPath(nativePath(document))};
}

namespace {

// dir owns the temporary folder with the page and the converter's output, and it is removed when
// dir is destroyed. result.kind starts as Failed.
struct Conversion {
    OfficeResult result;
    std::unique_ptr<QTemporaryDir> dir;
    QString program;
    QStringList args;
};

// The converter gets a settings folder of its own, apart from the user's, from the environment or
// else under the generic cache location.
QString defaultProfile() {
    const QString set = qEnvironmentVariable("EBOOK_OFFICE_PROFILE");
    if (!set.isEmpty()) return set;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/talmaran/office");
}

// Everything before the converter runs; result.kind stays Failed with an empty message while the
// conversion can go on.
Conversion prepare(const OfficeRequest& request) {
    Conversion c;
    const std::string program = officeProgram();
    // NoOffice leaves message and program empty; callers treat an empty program as "stop here".
    if (program.empty()) {
        c.result.kind = OfficeResult::NoOffice;
        return c;
    }
    std::string html;
    if (!readFile(request.html, html)) {
        c.result.message = w1251("Не удалось прочитать файл ") + request.html;
        return c;
    }
    std::string folder = request.html;
    const size_t cut = folder.find_last_of("/\\");
    // The page's folder keeps its trailing separator so picture names can be appended to it, and
    // it is empty for a bare file name.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    // Pictures are embedded while the page is still Windows-1251; writerPage converts it
    // afterwards.
    const std::string page =
        writerPage(embedPictures(html, folder, request.root, c.result.missing), request.bodyStyle);
    c.dir = std::make_unique<QTemporaryDir>();
    const QString input = c.dir->filePath(QStringLiteral("export.htm"));
    if (!c.dir->isValid() ||
        !writeNativeFileAtomic(input.toStdString(), page, Durability::Scratch)) {
        c.result.message = w1251("Не удалось подготовить страницу для текстового процессора");
        return c;
    }
    const QString profile =
        request.profile.empty() ? defaultProfile() : QString::fromStdString(request.profile);
    c.program = QString::fromStdString(nativePath(program));
    // UserInstallation takes a file URL. The input filter is fixed to HTML, and --outdir puts
    // "export.odt", named after the input, in the temporary folder where finish looks for it.
    c.args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
              QStringLiteral("--headless"),
              QStringLiteral("--norestore"),
              QStringLiteral("--infilter=HTML (StarWriter)"),
              QStringLiteral("--convert-to"),
              QStringLiteral("odt:writer8"),
              QStringLiteral("--outdir"),
              c.dir->path(),
              input};
    return c;
}

void finish(Conversion& c, bool ran, const OfficeRequest& request) {
    std::string document;
    // Success is judged by the output file, not by the exit code: a process that did not end
    // normally, or that produced no export.odt, is a failure.
    if (!ran ||
        !readNativeFile(c.dir->filePath(QStringLiteral("export.odt")).toStdString(), document)) {
        c.result.message = w1251("Текстовый процессор не смог преобразовать страницу");
        return;
    }
    const std::string path = officeDocumentPath(request.outFolder);
    // The temporary folder's path is native, while the output path is the reader's form, so the
    // two use different file helpers.
    if (!writeFileAtomic(path, document)) {
        c.result.message = w1251("Не удалось записать файл ") + path;
        return;
    }
    c.result.kind = OfficeResult::Done;
    c.result.document = path;
}

} // namespace

OfficeResult convertForWriter(const OfficeRequest& request, int timeoutMs) {
    Conversion c = prepare(request);
    if (c.program.isEmpty() || !c.result.message.empty()) return c.result;
    QProcess process;
    process.start(c.program, c.args);
    // waitForFinished is false on timeout or on a failure to start, and a crash is not a normal
    // exit.
    const bool ran =
        process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    // A converter still running after the timeout is killed and waited for, so it is gone before
    // finish reads its folder.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    finish(c, ran, request);
    return c.result;
}

void convertForWriterAsync(const OfficeRequest& request, std::function<void(OfficeResult)> done) {
    // The shared Conversion is captured by end, keeping the result and the temporary folder alive
    // until the process is over.
    auto c = std::make_shared<Conversion>(prepare(request));
    if (c->program.isEmpty() || !c->result.message.empty()) {
        done(c->result);
        return;
    }
    auto* process = new QProcess;
    // The watchdog is a child of the process, so it is deleted along with it by deleteLater.
    auto* watchdog = new QTimer(process);
    // end acts only on its first call, whichever signal reaches it first.
    auto over = std::make_shared<bool>(false);
    auto end = [c, process, over, request, done](bool ran) {
        if (*over) return;
        *over = true;
        finish(*c, ran, request);
        process->deleteLater();
        done(c->result);
    };
    QObject::connect(
        process, &QProcess::finished, process,
        [end](int, QProcess::ExitStatus status) { end(status == QProcess::NormalExit); });
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) end(false); // no finished signal follows
    });
    watchdog->setSingleShot(true);
    // After 180 s the converter is killed; the finished signal that follows is not a normal exit,
    // so end reports a failure.
    QObject::connect(watchdog, &QTimer::timeout, process, [process] { process->kill(); });
    watchdog->start(180000);
    // Every connection is in place before start, so a failure to start reaches the errorOccurred
    // handler.
    process->start(c->program, c->args);
}
