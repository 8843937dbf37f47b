/*
 * Shows the shop's rubrics as a one-column tree inside the frame. The constructor fetches the
 * rubric list and hands the parsed records to loadTree, which turns their indented text into nodes
 * and stores each node's record index with it. selectedLeaf uses that stored index to map the
 * chosen node back to its record in Rubs.
 */
#include "shop/Srctreekat.h"

#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/shopstate.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TTreeKat::TTreeKat(QWidget* parent) : QWidget(parent) {
    ListRubr = new QTreeWidget(this);
    ListRubr->setObjectName(QStringLiteral("ListRubr"));
    ListRubr->setHeaderHidden(true);
    ListRubr->setColumnCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListRubr);

    // The tree is filled only when ShopRequest returns a positive value; otherwise the frame shows
    // an empty tree.
    std::optional<std::string> payload;
    if (ShopRequest(shopUrl("biblio/getrubs.php"), payload) > 0) loadTree(parseRubrics(*payload));
}

void TTreeKat::loadTree(const std::vector<RubricRecord>& rubrics) {
    ListRubr->clear();
    Rubs = rubrics;
    const std::string text = rubricTreeText(Rubs);
    std::vector<QTreeWidgetItem*> parents; // parents[k]: the last node on level k
    size_t pos = 0;
    int index = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t spaces = line.find_first_not_of(' ');
        // A line of spaces only (a record with an empty name) counts all its spaces as its depth.
        if (spaces == std::string::npos) spaces = line.size();
        // Levels are bounded by the parents known so far: with depths 0, 1, 3 the third line has 3
        // spaces but only two parents, so it becomes a child of the depth-1 node.
        const size_t level = std::min(spaces, parents.size());
        auto* item =
            level == 0 ? new QTreeWidgetItem(ListRubr) : new QTreeWidgetItem(parents[level - 1]);
        item->setText(0, toQString(line.substr(spaces)));
        // Nodes are made in record order, so this index is the record's position in Rubs.
        item->setData(0, Qt::UserRole, index++);
        // Dropping the entries at this level and below makes this node the parent for the lines
        // that follow.
        parents.resize(level);
        parents.push_back(item);
    }
}

const RubricRecord* TTreeKat::selectedLeaf() const {
    QTreeWidgetItem* item = ListRubr->currentItem();
    if (!item || !item->isSelected() || item->childCount() > 0) return nullptr;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && size_t(i) < Rubs.size() ? &Rubs[size_t(i)] : nullptr;
}
