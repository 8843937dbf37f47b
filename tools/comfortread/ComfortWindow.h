// The comfortable-reading window: the whole screen given to the book's plain text in large type,
// one page at a time, turned by keys and the wheel; the place where the reader stops is kept.
#pragma once

#include "bookplace.h"

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ComfortWindow : public QWidget {
    Q_OBJECT
  public:
    // Reads the book text (Windows-1251) and opens at the token, else at the kept place. False
    // from loaded() when the text cannot be read.
    explicit ComfortWindow(const ComfortArgs& args, QWidget* parent = nullptr);
    ~ComfortWindow() override;

    bool loaded() const { return m_loaded; }
    long long position() const { return m_top; } // byte offset of the page's first character
    long long pageEnd();                         // byte offset just past the page
    int typeSize() const { return m_typeSize; }
    QString pageText(); // the text shown, lines joined by "\n"

    void nextPage();
    void previousPage();
    void toStart();
    void toEnd();
    void changeTypeSize(int steps);

    static constexpr int kDefaultTypeSize = 22;
    static constexpr int kMinTypeSize = 12;
    static constexpr int kMaxTypeSize = 48;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Line {
        int start; // offset of its first character in the text
        qreal height;
    };
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        std::vector<Line> lines;
    };
    struct At {
        int paragraph;
        int line;
    };

    Paragraph& paragraph(int i);
    At lineAt(long long offset);
    bool step(At& at, int direction); // to the next or previous line; false at either end
    QRect column() const;
    void keep();
    void relayout();

    std::string m_userFolder;
    bool m_loaded = false;
    QString m_text;               // one character per byte of book.txt
    std::vector<int> m_paraStart; // where each paragraph (line of book.txt) starts
    std::vector<int> m_paraLength;
    std::map<int, Paragraph> m_layouts;
    QFont m_font;
    int m_typeSize = kDefaultTypeSize;
    long long m_top = 0;
    int m_wheel = 0;
};
