/*
 * A modal book card of the shop. createKart fetches and parses the card for a list record, builds
 * TKart and runs VarChange once. Selecting a variant runs StatusCheck, whose m_status decides what
 * the main button does: order for 1 or 2, download for 3 and above, otherwise another check.
 * download runs runDownload while pumping events, then install registers the book. m_downloading
 * and m_closed are shared between that long-running download and the event handlers that can fire
 * during it (ButtonClick, closeEvent, reject).
 */
#include "shop/Kart.h"

#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/Spisproddn.h"
#include "shop/Srclistprod.h"
#include "shop/booklist.h"
#include "shop/coverloader.h"
#include "shop/download.h"
#include "shop/install.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* label(const char* utf8, QWidget* parent) {
    return new QLabel(QString::fromUtf8(utf8), parent);
}

QLineEdit* readOnlyEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// The account part appended to each status and order request. Both values are encoded, so an "&"
// or "+" in them cannot split the query.
std::string accountQuery() {
    const ShopSettings& s = Shop().settings;
    return "&em=" + shopEncode(s.email) + "&ps=" + shopEncode(s.password);
}

} // namespace

// The record is read by index: 1 title, 3 cover name, 4 author, 5 developer. A field the record
// lacks becomes an empty string, so a short record builds a card with blanks.
TKart::TKart(QWidget* owner, const std::vector<std::string>& record, CardPayload card,
             const std::string& cover)
    : QDialog(owner), m_card(std::move(card)), m_coverName(record.size() > 3 ? record[3] : "") {
    setObjectName(QStringLiteral("Kart"));
    setHelpContext(*this, 220);
    setWindowTitle(QStringLiteral("Подробнее о книге"));
    auto field = [&](size_t i) { return i < record.size() ? record[i] : std::string(); };

    Img = new QLabel(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setFixedSize(120, 160);
    Img->setAlignment(Qt::AlignCenter);
    QImage picture;
    // A cover passed in is shown at once. createKart passes none, so there the loader path is
    // taken whenever the record names a cover.
    if (!cover.empty() &&
        picture.loadFromData(reinterpret_cast<const uchar*>(cover.data()), int(cover.size()))) {
        showCover(picture);
    } else if (!m_coverName.empty()) {
        // The cover comes when it comes; the card does not wait for it.
        m_coverLoader = new CoverLoader(this);
        // Connected before the request is made, so an arrival cannot be missed. On each arrival
        // the cover is looked up by name, and a null result leaves the picture as it is.
        connect(m_coverLoader, &CoverLoader::arrived, this, [this] {
            if (const QImage* img = m_coverLoader->cover(m_coverName)) showCover(*img);
        });
        // Asks the loader for the cover; the picture is set only from the arrived handler.
        m_coverLoader->cover(m_coverName);
    }
    Name = new QLabel(toQString(field(1)), this);
    Name->setObjectName(QStringLiteral("Name"));
    Name->setWordWrap(true);
    QFont nameFont = Name->font();
    nameFont.setPointSize(nameFont.pointSize() + 3);
    nameFont.setBold(true);
    Name->setFont(nameFont);
    Autor = readOnlyEdit(this);
    Autor->setText(toQString(field(4)));
    Razr = readOnlyEdit(this);
    Razr->setText(toQString(field(5)));
    Izd = new QLabel(toQString(m_card.publisher), this);
    Info = new QPlainTextEdit(this);
    Info->setReadOnly(true);
    Info->setPlainText(toQString(m_card.description));
    Button1 = new QPushButton(QStringLiteral("Описание на сайте"), this);

    Var = new QListWidget(this);
    Var->setObjectName(QStringLiteral("Var"));
    for (const CardVariant& v : m_card.variants)
        Var->addItem(toQString(variantCaption(v)));
    ID = new QLabel(this);
    Label4 = label("Цена:", this);
    Cost = new QLabel(this);
    Label6 = label("Размер:", this);
    Size = new QLabel(this);
    Zakaz = new QLabel(this);
    Zakaz->setWordWrap(true);
    Button = new QPushButton(this);
    Button->setObjectName(QStringLiteral("Button"));
    Button2 = new QPushButton(QStringLiteral("Проверить заказ"), this);
    Progr = new QProgressBar(this);
    // The bar shows the percentage that the download's progress callback computes.
    Progr->setRange(0, 100);
    Progr->setValue(0);
    BitBtn1 = new QPushButton(QStringLiteral("Закрыть"), this);

    auto* head = new QFormLayout;
    head->addRow(Name);
    head->addRow(label("Автор:", this), Autor);
    head->addRow(label("Разработчик:", this), Razr);
    head->addRow(label("Издатель:", this), Izd);
    auto* top = new QHBoxLayout;
    top->addWidget(Img, 0, Qt::AlignTop);
    top->addLayout(head, 1);

    auto* panel = new QGroupBox(this);
    auto* variants = new QVBoxLayout;
    variants->addWidget(label("Варианты установки:", panel));
    variants->addWidget(Var);
    auto* facts = new QFormLayout;
    facts->addRow(label("Номер:", panel), ID);
    facts->addRow(Label4, Cost);
    facts->addRow(Label6, Size);
    facts->addRow(label("Состояние заказа:", panel), Zakaz);
    auto* actions = new QHBoxLayout;
    actions->addWidget(Button);
    actions->addWidget(Button2);
    facts->addRow(actions);
    facts->addRow(Progr);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addLayout(variants, 1);
    panelLayout->addLayout(facts, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Info, 1);
    layout->addWidget(panel);
    layout->addLayout(bottom);
    resize(620, 600);

    // The selection, not the current row: a mouse press makes the row current before it selects
    // it, and the status check needs the variant selected.
    connect(Var, &QListWidget::itemSelectionChanged, this, &TKart::VarChange);
    connect(Button, &QPushButton::clicked, this, &TKart::ButtonClick);
    connect(Button2, &QPushButton::clicked, this, &TKart::StatusCheck);
    connect(Button1, &QPushButton::clicked, this, &TKart::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TKart::reject);

    // Only a card with variants gets a default row.
    if (!m_card.variants.empty()) {
        // Without the blocker, selecting the default row would run VarChange, and with it a status
        // request, from inside the constructor; createKart calls VarChange once the card exists.
        const QSignalBlocker quiet(Var);
        Var->setCurrentRow(m_card.defaultVariant);
    }
}

void TKart::showCover(const QImage& picture) {
    // A null image leaves the label without a picture instead of showing an empty one.
    if (picture.isNull()) return;
    Img->setPixmap(QPixmap::fromImage(picture).scaled(Img->size(), Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
}

// Null when no row is current, the row is outside the variants, or the current row is not
// selected. The button actions and the status check all act only on a variant that really is
// selected.
const CardVariant* TKart::selected() const {
    const int i = Var->currentRow();
    if (i < 0 || i >= int(m_card.variants.size()) || !Var->currentItem() ||
        !Var->currentItem()->isSelected())
        return nullptr;
    return &m_card.variants[size_t(i)];
}

void TKart::StatusCheck() {
    Button2->hide();
    Button2->setEnabled(false);
    Label4->show();
    Cost->show();
    Label6->show();
    Size->show();
    // With no selected variant no request is made, and m_status is -1.
    const CardVariant* v = selected();
    if (v)
        m_status = ShopAnswerNumber(
            shopUrl("biblio/getstatus.php?id=" + std::to_string(v->id) + accountQuery()), -1);
    else
        m_status = -1;
    const StatusView view = statusView(m_status, v != nullptr);
    Button->setText(toQString(view.button));
    // m_downloading keeps the button off even when the status allows it, because this check can
    // run from events pumped during a download.
    Button->setEnabled(view.buttonEnabled && !m_downloading);
    Zakaz->setText(toQString(view.line));
    Button2->setVisible(view.showCheck);
    Button2->setEnabled(view.showCheck);
    Label4->setVisible(view.showPrice);
    Cost->setVisible(view.showPrice);
}

// The status check comes first, so the price and size rows are shown or hidden before they are
// filled. With no variant selected, the number, price and size keep their previous text.
void TKart::VarChange() {
    StatusCheck();
    const CardVariant* v = selected();
    if (!v) return;
    ID->setText(QString::number(v->id));
    Cost->setText(toQString(priceText(v->price)));
    Size->setText(toQString(sizeText(v->size)));
}

void TKart::ButtonClick() {
    // A download pumps events while it runs, so a second click can arrive during it and is ignored
    // here.
    if (m_downloading) return;
    if (m_status == 1 || m_status == 2)
        order();
    else if (m_status >= 3)
        download();
    else
        StatusCheck(); // the connection-error state: the check is what its caption offers
}

void TKart::order() {
    const CardVariant* v = selected();
    if (!v) return;
    std::optional<std::string> answer;
    // The answer counts only when the request returns a positive result and actually delivers a
    // payload; otherwise number stays 0 and the error message is shown.
    const bool answered =
        ShopRequest(shopUrl("biblio/putzakaz.php?id=" + std::to_string(v->id) + accountQuery()),
                    answer) > 0 &&
        answer;
    // The leading number picks the branch below: -2 means already paid, a positive value is the
    // order number, and anything else is an error.
    const int32_t number = answered ? readDecimal(*answer) : 0;
    // After the number the server names the payment page's secret; without it the page asks
    // for the password.
    std::string secret;
    if (answered && answer->find(' ') != std::string::npos) {
        secret = answer->substr(answer->find(' ') + 1);
        // The secret is kept only when it is at most 64 characters of lowercase hex. Anything else
        // is dropped, and the payment address is then built without tk.
        if (secret.size() > 64 || secret.find_first_not_of("0123456789abcdef") != std::string::npos)
            secret.clear();
    }
    if (number == -2) {
        messageBox(w1251("Ваш заказ уже оплачен!"), w1251("Оплата заказа"), MsgIcon::None);
    } else if (number > 0) {
        // Encoded like every other query value: a "+" or "&" in the address would otherwise
        // reach the payment page as another address, and the order would not be found.
        const std::string url = shopUrl("biblio/pay.php?id=" + std::to_string(number) +
                                        "&em=" + shopEncode(Shop().settings.email) +
                                        (secret.empty() ? "" : "&tk=" + secret));
        messageBox(w1251("Уважаемый покупатель! После проведения Вами оплаты, подтверждение от "
                         "платежной системы приходит через 5 - 10 минут, так,что после оплаты "
                         "изменение статуса заказа произойдет не сразу."),
                   w1251("Предупреждение"), MsgIcon::Information);
        OpenInBrowser(url);
    } else {
        messageBox(w1251("Ошибка определения номера заказа"), w1251("Оплата заказа"),
                   MsgIcon::None);
    }
    // The status is read again after every outcome, so the card shows whatever the order request
    // changed.
    StatusCheck();
}

void TKart::download() {
    const CardVariant* chosen = selected();
    if (!chosen) return;
    // A copy, so the variant that is downloaded and installed is fixed when the download starts,
    // whatever the selection does while events run.
    const CardVariant v = *chosen;
    // Installing needs a writable machine key, so this is checked before anything is fetched.
    if (!machineKeyWritable()) {
        messageBox(w1251("Необходимы права Администратора(Win2000(XP)) для установки книги"),
                   w1251("Загрузка и установка книги"), MsgIcon::Stop);
        return;
    }
    // These are read by onProgress. An expected size of 0 makes the bar jump to 100.
    m_expected = v.size;
    m_received = 0;

    DownloadJob job;
    job.id = v.id;
    job.expected = v.size;
    job.file1251 = downloadTempFile(v.id);
    job.downloadBase = Shop().hosts.download;
    job.host = hostOfUrl(Shop().hosts.download);
    job.onProgress = [this](int64_t held) {
        m_received = held;
        // For example, 3,000,000 of 12,000,000 bytes gives 3,000,000 * 100 / 12,000,000 = 25. The
        // product is formed in 64 bits.
        Progr->setValue(m_expected > 0 ? int(held * 100 / m_expected) : 100);
    };
    // The window keeps working while the chunks arrive: the bar moves and the card can be
    // closed, which ends the download after the chunk under way (the file keeps what came).
    job.cancelled = [this] {
        // Pumping events here keeps the bar painting and lets the card be closed. closeEvent and
        // reject set m_closed, which this then reports.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_closed;
    };
    // Each chunk is a shop request like any other: a failure is reported, an answer without
    // "BIN=" logged.
    job.fetch = [this, host = job.host](const std::string& url,
                                        const std::function<void(int64_t)>& received) {
        std::optional<std::string> payload;
        ShopRequestOptions options;
        options.host = host;
        options.trace = received;
        options.live = this;
        ShopRequest(url, payload, options);
        return payload;
    };
    // The flag and the disabled controls keep clicks and selection changes that arrive through the
    // pumped events from starting a second order, check or download.
    m_downloading = true;
    Button->setEnabled(false);
    Button2->setEnabled(false);
    Var->setEnabled(false);
    const DownloadOutcome outcome = runDownload(Shop().Http1, job);
    m_downloading = false;
    Var->setEnabled(true);
    Button->setEnabled(true);
    // A closed card ends quietly: no message follows a download the user walked away from.
    if (outcome == DownloadOutcome::Cancelled || m_closed) return;
    if (outcome == DownloadOutcome::CannotWrite) {
        messageBox(w1251("Не могу открыть файл \"") + job.file1251 + "\"", w1251("Загрузка книги"),
                   MsgIcon::Stop);
        return;
    }
    if (outcome != DownloadOutcome::Complete) {
        messageBox(w1251("Книга скачена не полностью, попробуйте скачать еще раз!"),
                   w1251("Загрузка книги"), MsgIcon::Stop);
        return;
    }
    // Declining the install only refreshes the status; nothing is installed.
    if (messageBox(w1251("Книга скачена успешно, Подключить?"), w1251("Загрузка книги"),
                   MsgIcon::None, MsgButtons::OkCancel) != IDOK) {
        StatusCheck();
        return;
    }
    install(v);
}

void TKart::install(const CardVariant& v) {
    BookEntry entry;
    entry.id = v.id;
    std::string cover;
    // The cover is fetched again for the books entry. If it cannot be had, entry.cover stays empty
    // and the install goes on.
    if (FetchCover(m_coverName, cover) > 0) entry.cover = std::move(cover);
    entry.title = fromQString(Name->text());
    entry.author = fromQString(Autor->text());
    entry.developer = fromQString(Razr->text());
    // The caption of the current row is stored as the variant; with no current row it is left
    // empty.
    entry.variant = Var->currentItem() ? fromQString(Var->currentItem()->text()) : std::string();
    const InstallResult r = installBook(entry);
    const std::string caption = w1251("Загрузка и установка книги");
    // Every error is reported and returns without closing the card. Only None falls through to the
    // success message and accept.
    switch (r.error) {
    case InstallError::None:
        break;
    case InstallError::BadArchive:
        messageBox(w1251("Архив книги поврежден или содержит недопустимые файлы, книга не "
                         "подключена. Скачайте книгу еще раз."),
                   caption, MsgIcon::Stop);
        return;
    case InstallError::NoSpace:
        messageBox(w1251("Недостаточно места на диске: для установки книги нужно ") +
                       sizeText(int64_t(r.needed)) + w1251(", свободно ") +
                       sizeText(int64_t(r.available)) +
                       w1251(". Освободите место и подключите книгу еще раз, скачанный файл "
                             "сохранен."),
                   caption, MsgIcon::Stop);
        return;
    case InstallError::NotABook:
        messageBox(w1251("В архиве нет файла ebook.ini, книга не подключена"), caption,
                   MsgIcon::Stop);
        return;
    case InstallError::BadKey:
        messageBox(
            w1251("Ключ книги (RegKey) в ее файле ebook.ini недопустим, книга не подключена"),
            caption, MsgIcon::Stop);
        return;
    case InstallError::KeyTaken:
        messageBox(w1251("Ключ книги \"") + r.regKey +
                       w1251("\" уже принадлежит другой подключенной книге, книга не подключена"),
                   caption, MsgIcon::Stop);
        return;
    case InstallError::ListUnreadable:
        messageBox(w1251("Не могу открыть файл \"") + booksDatPath() + "\"", w1251("Ошибка"),
                   MsgIcon::Stop);
        return;
    case InstallError::CannotWrite:
        messageBox(w1251("Не удалось записать файлы книги, книга не подключена"), caption,
                   MsgIcon::Stop);
        return;
    }
    messageBox(w1251("Книга успешно подключена, для чтения книги закройте все окна и используйте "
                     "пункт меню 'Загруженные книги'"),
               w1251("Электронная библиотека"), MsgIcon::Information);
    // accept ends the modal exec. The status check after it still runs on the card, which is not
    // yet destroyed.
    accept();
    StatusCheck();
}

void TKart::Button1Click() {
    OpenInBrowser(downloadUrl("files/talmaran/" + m_card.sitePage));
}

// Closing through the frame marks the card closed, so a running download's cancel check returns
// true.
void TKart::closeEvent(QCloseEvent* e) {
    m_closed = true;
    QDialog::closeEvent(e);
}

// Covers Esc and the Close button, which is connected to reject; it marks the card closed just as
// closeEvent does.
void TKart::reject() {
    m_closed = true;
    QDialog::reject();
}

// Returns null for an empty record, a request that fails or yields no payload, or an answer that
// does not parse as a card.
std::unique_ptr<TKart> createKart(QWidget* owner, const std::vector<std::string>& record) {
    if (record.empty()) return nullptr;
    std::optional<std::string> payload;
    const std::string url = shopUrl("biblio/getkart.php?id=" + shopEncode(record[0]));
    if (ShopRequest(url, payload) <= 0 || !payload) return nullptr;
    CardPayload card;
    if (parseCard(*payload, card) != CardError::None) {
        // An answer that is not a card is handled as any unexpected answer of a script.
        ReportScriptError(url, "BIN=" + *payload);
        return nullptr;
    }
    auto kart = std::make_unique<TKart>(owner, record, std::move(card), std::string());
    // The constructor blocks the selection signal, so the default variant's status and its number,
    // price and size are filled in here.
    kart->VarChange();
    return kart;
}

void OpenKart(QWidget* owner, const std::vector<std::string>& record) {
    // Runs modally. The unique_ptr destroys the card when exec returns, even after accept or
    // reject.
    if (auto kart = createKart(owner, record)) kart->exec();
}

void connectKartCommands(TForm1& form) {
    ShowBookCard = [](TSpisProd& list, int32_t index) {
        std::vector<std::string> record;
        // The fields are taken from FieldId through FieldDeveloper in that order, so record index
        // i holds field FieldId + i, the positions the TKart constructor reads.
        for (int f = FieldId; f <= FieldDeveloper; ++f)
            record.push_back(list.Books.field(index, f));
        OpenKart(&list, record);
    };
    form.connectCommand(Cmd::DownloadedBooks, N56Click);
}
