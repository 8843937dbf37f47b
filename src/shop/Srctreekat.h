// The rubric tree frame TTreeKat: the shop's catalogue rubrics as a tree, loaded when the frame
// is made. Node i of a depth-first walk stands for kept rubric record i.
#pragma once

#include "shop/catalog.h"

#include <QWidget>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TTreeKat : public QWidget {
    Q_OBJECT
  public:
    explicit TTreeKat(QWidget* parent);

    QTreeWidget* ListRubr;
    std::vector<RubricRecord> Rubs;

    // The record of the selected node when it has no children, else nullptr.
    const RubricRecord* selectedLeaf() const;
    // The tree's nodes from the indented text: a line's level is its count of leading spaces,
    // at most one deeper than the line before.
    void loadTree(const std::vector<RubricRecord>& rubrics);
};
