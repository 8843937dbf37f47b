#include "search/historybox.h"

#include "platform/text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <limits>

namespace {

constexpr qsizetype kListedLength = 256;

} // namespace

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    for (QChar& c : input)
        c = c.toUpper();
    return Acceptable;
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
