#include "search/historybox.h"

#include "platform/messages.h"
#include "platform/text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kListedLength = 256;

// The text a search box keeps of text, pos (a place in it) moved along; false, with the
// character, at the first character Windows-1251 lacks.
bool searchBoxText(const QString& text, QString& out, int& pos, QChar& refused) {
    out.clear();
    out.reserve(text.size());
    const int at = pos;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (crlf || c == 0xFFFC) {
            if (i < at) --pos;
            continue;
        }
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85 ||
            c == 0x2028 || c == 0x2029)
            c = u' ';
        const int b = cp1251ByteOf(c); // a half of a surrogate pair has none either
        if (b < 0) {
            refused = text[i];
            return false;
        }
        out += toQString(std::string(1, char(upperCp1251(static_cast<unsigned char>(b)))));
    }
    return true;
}

} // namespace

QValidator::State UpperCaseValidator::validate(QString& input, int& pos) const {
    QChar refused;
    QString text;
    int at = pos;
    if (!searchBoxText(input, text, at, refused)) {
        sayRefused(refused);
        return Invalid;
    }
    input = text;
    pos = std::clamp(at, 0, int(input.size()));
    return Acceptable;
}

void UpperCaseValidator::sayRefused(QChar c) const {
    if (m_saying) return;
    m_saying = true;
    // Not from inside the edit being validated: once it is over. The character itself cannot be
    // written in a Windows-1251 message; its code can.
    const std::string code =
        QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper().toStdString();
    QTimer::singleShot(0, this, [this, code] {
        const auto* box = qobject_cast<const QWidget*>(parent());
        const std::string caption = box ? fromQString(box->window()->windowTitle()) : std::string();
        messageBox(w1251("Символа ") + code +
                       w1251(" нет в кодировке книг (Windows-1251): в тексте книги его быть не "
                             "может, и искать его нельзя."),
                   caption, MsgIcon::Warning);
        m_saying = false;
    });
}

void setUpHistoryBox(QComboBox& box, int minimumContentsLength) {
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setValidator(new UpperCaseValidator(&box));
    box.lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // Items are not measured: a history line may be very long.
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box.setMinimumContentsLength(minimumContentsLength);
    QObject::connect(&box, &QComboBox::currentIndexChanged, &box, [&box](int i) {
        if (i >= 0 && box.itemData(i).toString() != box.currentText())
            box.setEditText(box.itemData(i).toString());
    });
}

void listHistory(QComboBox& box, const std::vector<std::string>& history) {
    const QString text = box.currentText();
    const QSignalBlocker quiet(&box);
    box.clear();
    for (const std::string& h : history) {
        const QString item = toQString(h);
        box.addItem(item.size() > kListedLength ? item.left(kListedLength) + QChar(0x2026) : item,
                    item);
    }
    box.setCurrentIndex(-1);
    box.setEditText(text);
}
