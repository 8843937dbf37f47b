// The main window's layout, menus, pop-up menus, toolbar and command map.
#include "app/Icons.h"
#include "app/Main.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Fixed height of the header-plus-toolbar panel; toolbar buttons get this minus the header strip's
// height and 4, so 97 - 29 - 4 = 64 pixels tall.
constexpr int kPanel3Height = 97;
constexpr int kPanel5Height = 29;
constexpr int kButtonWidth = 46;

// Builds a QString from UTF-8 bytes so the Cyrillic literals used for menu texts, hints and
// captions come out intact.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A panel holding `content` between the skin's edge pictures (filled in by the skin; empty and
// zero-sized until then).
QWidget* framedPanel(QWidget* parent, QWidget* content, EdgeFrame& e, const char* name) {
    // The panel is a 3×3 grid: the top strip spans row 0, the left edge, content and right edge
    // fill row 1, and the bottom strip spans row 2. Column 1 and row 1 take all the stretch, so
    // the content gets every spare pixel and the edges keep whatever size their pictures give
    // them.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Edge labels scale their picture to the size the layout hands them, and start hidden so an
    // unskinned panel shows only its content.
    auto edge = [panel]() {
        auto* l = new QLabel(panel);
        l->setScaledContents(true);
        l->hide();
        return l;
    };
    // One horizontal strip of corner, edge and corner. The middle label has stretch 1, so it fills
    // the width between the two corners. The strip widget is returned hidden, like the labels in
    // it.
    auto strip = [panel, &edge](QLabel*& left, QLabel*& mid, QLabel*& right) {
        auto* w = new QWidget(panel);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        left = edge();
        mid = edge();
        right = edge();
        h->addWidget(left);
        h->addWidget(mid, 1);
        h->addWidget(right);
        w->hide();
        return w;
    };
    // The strips and labels are written into the caller's EdgeFrame, which is how a skin later
    // finds the widgets to fill for this panel.
    e.top = strip(e.topLeft, e.topEdge, e.topRight);
    e.bottom = strip(e.bottomLeft, e.bottomEdge, e.bottomRight);
    e.left = edge();
    e.right = edge();
    grid->addWidget(e.top, 0, 0, 1, 3);
    grid->addWidget(e.left, 1, 0);
    grid->addWidget(content, 1, 1);
    grid->addWidget(e.right, 1, 2);
    grid->addWidget(e.bottom, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    return panel;
}

// Appends an entry to `menu` with its text converted from UTF-8, and sets the shortcut only when
// one is given.
QAction* addEntry(QMenu* menu, const char* text, const QKeySequence& shortcut = {}) {
    QAction* a = menu->addAction(q(text));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

} // namespace

// The window is one column. The fixed-height Panel3 holds the header strip and the toolbar. Panel1
// takes the rest and holds a horizontal splitter with the contents tree on the left and the viewer
// on the right.
void TForm1::buildLayout() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(kPanel3Height);
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->setSpacing(0);
    Panel5 = new QWidget(Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(kPanel5Height);
    Img1 = new QLabel(Panel5);
    Img1->setScaledContents(true);
    auto* p5 = new QVBoxLayout(Panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    p5->addWidget(Img1);
    // Without a skin the header strip is a quiet gradient instead of a picture.
    Panel5->setAutoFillBackground(true);
    // The ID selector matches only the widget named Panel5, so the gradient does not spill onto
    // Img1 or any other child.
    Panel5->setStyleSheet(QStringLiteral(
        "#Panel5 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c3f6e, "
        "stop:1 #8aa9d1); }"));
    ToolBar1 = new QWidget(Panel3);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->installEventFilter(this); // button height follows the toolbar height
    p3->addWidget(Panel5);
    // With stretch 1 the toolbar gets what the header leaves of Panel3: 97 - 29 = 68 pixels.
    p3->addWidget(ToolBar1, 1);
    column->addWidget(Panel3);

    Panel1 = new QWidget(central);
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    p1->addWidget(Splitter1);
    // Stretch 1 gives the splitter area all the height below the fixed Panel3.
    column->addWidget(Panel1, 1);

    // Contents panel: caption above the tree.
    PanelTree = new QWidget(Splitter1);
    PanelTree->setObjectName(QStringLiteral("PanelTree"));
    PanelTree->setMinimumWidth(2); // a drag never makes it narrower than 2 pixels
    auto* pt = new QVBoxLayout(PanelTree);
    pt->setContentsMargins(0, 0, 0, 0);
    pt->setSpacing(0);
    CaptTree = new QLabel(q("Оглавление"), PanelTree);
    CaptTree->setAlignment(Qt::AlignCenter);
    // The caption's text must not hold the tree panel open. With an Ignored horizontal policy the
    // caption's text width never sets a minimum, so the tree panel can shrink to its 2-pixel
    // floor.
    CaptTree->setMinimumWidth(0);
    CaptTree->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Created without a parent; the grid in framedPanel takes it into Panel6.
    Katalog = new QTreeWidget;
    Katalog->setObjectName(QStringLiteral("Katalog"));
    Katalog->setHeaderHidden(true);
    Katalog->setIndentation(23);
    Katalog->setRootIsDecorated(false);
    Katalog->setItemsExpandable(true);
    Katalog->setExpandsOnDoubleClick(false);
    Katalog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Katalog->setUniformRowHeights(true);
    Katalog->setMinimumWidth(0);
    // Right-clicks only emit customContextMenuRequested, which buildPopups connects to PopupMenu2.
    // For that reason buildPopups has to run after this method.
    Katalog->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        // The selection stays visible when the tree loses the focus.
        QPalette pal = Katalog->palette();
        // The Inactive highlight colours are copied from the Active group, so the selected entry
        // keeps the same look whether or not the tree has the focus.
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        Katalog->setPalette(pal);
    }
    // KatEdges receives the edge widgets around the tree; TextEdges does the same for the viewer
    // below.
    Panel6 = framedPanel(PanelTree, Katalog, KatEdges, "Panel6");
    Panel6->setMinimumWidth(0);
    pt->addWidget(CaptTree);
    pt->addWidget(Panel6, 1);

    // View panel: caption above the viewer.
    Panel7 = new QWidget(Splitter1);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto* p7 = new QVBoxLayout(Panel7);
    p7->setContentsMargins(0, 0, 0, 0);
    p7->setSpacing(0);
    CaptView = new QLabel(q("  Просмотр"), Panel7);
    CaptView->setWordWrap(true); // long contents paths wrap
    // The caption's width never pushes on the viewer panel. Vertically it may grow past its hint
    // when the text wraps.
    CaptView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // Unparented until framedPanel places it in Panel8's grid.
    Viewer = new BookViewer;
    Viewer->setObjectName(QStringLiteral("Viewer"));
    // The viewer's own defaults until the appearance sets its colours and fonts.
    Viewer->setDefaultColours(Qt::white, Qt::black);
    Viewer->setDefaultFontFace(QFont(QStringLiteral("Arial")));
    Viewer->setFixedFontFace(QStringLiteral("Courier New"));
    Viewer->setFrameShape(QFrame::NoFrame);
    Panel8 = framedPanel(Panel7, Viewer, TextEdges, "Panel8");
    p7->addWidget(CaptView);
    p7->addWidget(Panel8, 1);

    Splitter1->addWidget(PanelTree);
    Splitter1->addWidget(Panel7);
    // The tree keeps its width when the window is resized and the viewer takes the difference. The
    // starting split is in the proportion of 185 to 815.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 815});

    // Auto-fill makes each caption paint its palette's window colour behind the text; the 2-pixel
    // margin keeps the text off the edges.
    for (QLabel* c : {CaptTree, CaptView}) {
        c->setAutoFillBackground(true);
        c->setMargin(2);
    }
    setCentralWidget(central);
}

// Buttons are made in the table's order, which becomes their order among ToolBar1's children.
// ArrangeToolbar places them left to right in that order. Each row gives the member to fill, the
// object name, the hint used as both tooltip and text, and the two names handed to themedIcon.
void TForm1::buildToolbar() {
    struct Def {
        QToolButton** button;
        const char* name;
        const char* hint;
        const char* theme;
        const char* bundled;
    };
    const Def defs[] = {
        {&ToolbarButton971, "ToolbarButton971", "Свернуть оглавление", "view-sidebar-hide",
         "tree-hide"},
        {&ToolbarButton9716, "ToolbarButton9716", "Развернуть оглавление", "view-sidebar-show",
         "tree-show"},
        {&ToolbarButton9717, "ToolbarButton9717", "Раскрыть подкаталоги", "view-list-tree",
         "expand"},
        {&ToolbarButton9713, "ToolbarButton9713", "Закрыть подкаталоги", "view-list-compact",
         "collapse"},
        {&ToolbarButton973, "ToolbarButton973", "Назад", "go-previous", "back"},
        {&ToolbarButton974, "ToolbarButton974", "Вперед", "go-next", "forward"},
        {&ToolbarButton9712, "ToolbarButton9712", "Закладки", "bookmark-new", "bookmarks"},
        {&ToolbarButton976, "ToolbarButton976", "Поиск слова или фразы", "edit-find", "search"},
        {&ToolbarButton977, "ToolbarButton977", "Поиск слова (термина) по шаблону",
         "edit-find-replace", "pattern"},
        {&ToolbarButton978, "ToolbarButton978", "Поиск по оглавлению", "system-search",
         "contents-search"},
        {&ToolbarButton979, "ToolbarButton979", "Результат поиска", "view-list-details", "results"},
        {&ToolbarButton9710, "ToolbarButton9710", "Печать", "document-print", "print"},
        {&ToolbarButton972, "ToolbarButton972", "Копировать", "edit-copy", "copy"},
        {&ToolbarButton9711, "ToolbarButton9711", "Экспорт в Word", "x-office-document", "export"},
        {&ToolbarButton975, "ToolbarButton975", "Оформление", "preferences-desktop-theme",
         "appearance"},
        {&ToolbarButton9714, "ToolbarButton9714", "Комфортное чтение", "accessories-text-editor",
         "reading"},
        {&ToolbarButton9718, "ToolbarButton9718", "Е-Библиотека", "system-software-install",
         "library"},
        {&ToolbarButton9715, "ToolbarButton9715", "Инфо-Сервис (ON-LINE)", "network-server",
         "info"},
    };
    for (const Def& d : defs) {
        // The toolbar has no layout: each button gets a fixed size here, 46 by 64 pixels, and its
        // position only from ArrangeToolbar.
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setToolTip(q(d.hint));
        b->setText(q(d.hint));
        b->setIcon(themedIcon(d.theme, d.bundled));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->resize(kButtonWidth, kPanel3Height - kPanel5Height - 4);
        *d.button = b;
    }
    // "Show contents" and "Close subfolders" start hidden. ToolButton1Click swaps the first of
    // these with "Hide contents". Hidden buttons take no room when the toolbar is arranged.
    ToolbarButton9716->hide();
    ToolbarButton9713->hide();
    // A right-click on the toolbar opens the viewer's pop-up menu, connected in buildPopups.
    ToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(ToolbarButton971, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolbarButton9716, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolbarButton9717, &QToolButton::clicked, this, &TForm1::N45Click);
    connect(ToolbarButton9713, &QToolButton::clicked, this, &TForm1::N46Click);
    connect(ToolbarButton973, &QToolButton::clicked, this, &TForm1::N41Click);
    connect(ToolbarButton974, &QToolButton::clicked, this, &TForm1::N40Click);
    connect(ToolbarButton972, &QToolButton::clicked, this, &TForm1::N8Click);
    // This must come after the hide() calls above, or the hidden buttons would still get a place.
    ArrangeToolbar(ToolBar1);
}

void TForm1::buildMenus() {
    QMenuBar* bar = menuBar(); // the menu bar at the top stands where the dock's menu stood

    MenuFile = bar->addMenu(q("&Файл"));
    MenuPrint = addEntry(MenuFile, "Печать...");
    MenuFile->addSeparator();
    MenuExit = addEntry(MenuFile, "Выход");

    MenuEdit = bar->addMenu(q("&Правка"));
    MenuCopy = addEntry(MenuEdit, "Копировать");
    MenuExport = addEntry(MenuEdit, "Экспорт страницы в Word");
    MenuEdit->addSeparator();
    MenuSelectAll = addEntry(MenuEdit, "Выделить все");
    MenuEdit->addSeparator();
    // MenuResume is entered in the command map under ResumeReading. Until a handler is connected
    // for that command, the entry stays disabled, Ctrl+L included.
    MenuResume = addEntry(MenuEdit, "Продолжить чтение", QKeySequence(Qt::CTRL | Qt::Key_L));

    MenuSearch = bar->addMenu(q("П&оиск"));
    MenuSearchAll = MenuSearch->addMenu(q("По всему тексту"));
    MenuWordSearch = addEntry(MenuSearchAll, "Поиск слова или фразы");
    MenuPatternSearch = addEntry(MenuSearchAll, "Поиск слова (термина) по шаблону");
    MenuTermSearch = addEntry(MenuSearchAll, "Поиск по терминам");
    MenuSearchAll->addSeparator();
    MenuResults = addEntry(MenuSearchAll, "Результат поиска ");
    MenuFindInPage = addEntry(MenuSearch, "Внутри страницы");
    MenuSearchSep = MenuSearch->addSeparator();
    MenuContentsSearch = addEntry(MenuSearch, "По оглавлению");

    MenuService = bar->addMenu(q("&Сервис"));
    MenuComfort = MenuService->addMenu(q("Комфортное чтение"));
    MenuComfortEntry = MenuComfort->menuAction();
    MenuComfortStart = addEntry(MenuComfort, "Начать");
    MenuComfortContinue = addEntry(MenuComfort, "Продолжить");
    MenuComfortSep = MenuService->addSeparator();
    MenuExpand = addEntry(MenuService, "Раскрыть подкаталоги");
    MenuCollapse = addEntry(MenuService, "Закрыть подкаталоги");
    MenuService->addSeparator();
    MenuForward = addEntry(MenuService, "Вперед");
    MenuBack = addEntry(MenuService, "Назад");
    MenuHistorySep = MenuService->addSeparator();
    // Back and Forward stay reachable through the toolbar buttons and PopupMenu1's entries, which
    // run the same N41Click and N40Click slots.
    for (QAction* a : {MenuForward, MenuBack, MenuHistorySep})
        a->setVisible(false);
    MenuBookmarks = addEntry(MenuService, "Закладки...");
    MenuAddBookmark = addEntry(MenuService, "Добавить закладку...");
    MenuService->addSeparator();
    MenuAppearance = addEntry(MenuService, "Оформление...");

    QMenu* shop = bar->addMenu(q("&Е-библиотека"));
    MenuShop = shop;
    MenuShopEntry = shop->menuAction();
    MenuCatalogue = addEntry(shop, "Каталог (ON-LINE)");
    MenuShopSearch = addEntry(shop, "Поиск (ON-LINE)");
    MenuCart = addEntry(shop, "Корзина (ON-LINE)");
    MenuDownloaded = addEntry(shop, "Загруженные книги");
    MenuConnection = addEntry(shop, "Настройки соединения");
    shop->addSeparator();
    MenuInfo = addEntry(shop, "INFO-Сервис (ON-LINE)");

    MenuHelp = bar->addMenu(q("По&мощь"));
    MenuHelpContents = addEntry(MenuHelp, "Содержание");
    MenuHelpSearch = addEntry(MenuHelp, "Поиск справки о ...");
    MenuHelp->addSeparator();
    MenuAbout = addEntry(MenuHelp, "О Программе...");

    // Entries connected directly here are not in the command map, so they are enabled from the
    // start, unlike those listed in registerCommandEntries.
    connect(MenuExit, &QAction::triggered, this, &TForm1::N7Click);
    connect(MenuCopy, &QAction::triggered, this, &TForm1::N8Click);
    connect(MenuSelectAll, &QAction::triggered, this, &TForm1::Dsltkbnmdct1Click);
    connect(MenuExpand, &QAction::triggered, this, &TForm1::N45Click);
    connect(MenuCollapse, &QAction::triggered, this, &TForm1::N46Click);
    connect(MenuForward, &QAction::triggered, this, &TForm1::N40Click);
    connect(MenuBack, &QAction::triggered, this, &TForm1::N41Click);
    connect(MenuHelpContents, &QAction::triggered, this, &TForm1::helpContents);
    connect(MenuHelpSearch, &QAction::triggered, this, &TForm1::helpSearch);
}

void TForm1::buildPopups() {
    PopupMenu1 = new QMenu(this);
    Pop1Copy = addEntry(PopupMenu1, "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C));
    Pop1Export = addEntry(PopupMenu1, "Экспорт в Word");
    Pop1SelectAll = addEntry(PopupMenu1, "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A));
    PopupMenu1->addSeparator();
    Pop1FindInPage =
        addEntry(PopupMenu1, "Поиск внутри страницы...", QKeySequence(Qt::CTRL | Qt::Key_F));
    Pop1WordSearch = addEntry(PopupMenu1, "Поиск слова или фразы...");
    Pop1TermSearch = addEntry(PopupMenu1, "Поиск по терминам...");
    PopupMenu1->addSeparator();
    Pop1Results = addEntry(PopupMenu1, "Результаты поиска");
    PopupMenu1->addSeparator();
    Pop1Forward = addEntry(PopupMenu1, "Вперед");
    Pop1Back = addEntry(PopupMenu1, "Назад");
    PopupMenu1->addSeparator();
    Pop1AddBookmark = addEntry(PopupMenu1, "Добавить закладку...");
    Pop1Params = addEntry(PopupMenu1, "Параметры...");
    // Back and Forward start disabled in the pop-up, while the toolbar buttons for them are
    // enabled.
    Pop1Forward->setEnabled(false);
    Pop1Back->setEnabled(false);
    // The pop-up's shortcuts work while the viewer has the focus.
    for (QAction* a : {Pop1Copy, Pop1SelectAll, Pop1FindInPage}) {
        // An action in a menu that is not open gets no shortcut events. Adding it to the viewer
        // with this context makes Ctrl+C, Ctrl+A and Ctrl+F fire while the focus is in the viewer
        // or a child of it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Viewer->addAction(a);
    }
    Viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the viewer's coordinates and is mapped to the screen for popup().
    connect(Viewer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Viewer->mapToGlobal(p)); });
    // The toolbar shares the viewer's pop-up rather than having a menu of its own.
    connect(ToolBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(ToolBar1->mapToGlobal(p)); });
    connect(Pop1Copy, &QAction::triggered, this, &TForm1::N8Click);
    connect(Pop1SelectAll, &QAction::triggered, this, &TForm1::Dsltkbnmdct1Click);
    connect(Pop1Forward, &QAction::triggered, this, &TForm1::N40Click);
    connect(Pop1Back, &QAction::triggered, this, &TForm1::N41Click);

    PopupMenu2 = new QMenu(this);
    Pop2Expand = addEntry(PopupMenu2, "Раскрыть подкаталоги");
    Pop2Collapse = addEntry(PopupMenu2, "Закрыть подкаталоги");
    PopupMenu2->addSeparator();
    Pop2ContentsSearch = addEntry(PopupMenu2, "Поиск по оглавлению...");
    // "Войти" is never shown; it exists for Enter in the tree. It lives on the tree only, since a
    // hidden action's shortcut would not fire.
    Pop2Enter = new QAction(q("Войти"), Katalog);
    Pop2Enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // WidgetShortcut limits Return and Enter to the tree itself having the focus, so Enter typed
    // elsewhere is not taken from other widgets.
    Pop2Enter->setShortcutContext(Qt::WidgetShortcut);
    Katalog->addAction(Pop2Enter);
    // For a scroll area such as the tree, the request's point is in viewport coordinates, hence
    // the mapping through viewport().
    connect(Katalog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Katalog->viewport()->mapToGlobal(p)); });
    connect(Pop2Expand, &QAction::triggered, this, &TForm1::N45Click);
    connect(Pop2Collapse, &QAction::triggered, this, &TForm1::N46Click);
    connect(Pop2Enter, &QAction::triggered, this, &TForm1::KatalogDblClick);

    PopupMenu3 = new QMenu(this);
    Pop3Bookmarks = addEntry(PopupMenu3, "Закладки...");
    Pop3AddBookmark = addEntry(PopupMenu3, "Поставить закладку");

    PopupMenu4 = new QMenu(this);
    Pop4Catalogue = addEntry(PopupMenu4, "Каталог (ON_LINE)");
    Pop4Search = addEntry(PopupMenu4, "Поиск (ON-LINE)");
    Pop4Cart = addEntry(PopupMenu4, "Корзина (ON_LINE)");
    Pop4Downloaded = addEntry(PopupMenu4, "Загруженные книги");
    Pop4Connection = addEntry(PopupMenu4, "Настройки соединения");

    PopupMenu5 = new QMenu(this);
    Pop5Start = addEntry(PopupMenu5, "Начать");
    Pop5Continue = addEntry(PopupMenu5, "Продолжить");

    // Drop-down buttons open their menu when pressed.
    const std::pair<QToolButton*, QMenu*> dropDowns[] = {{ToolbarButton9712, PopupMenu3},
                                                         {ToolbarButton9714, PopupMenu5},
                                                         {ToolbarButton9718, PopupMenu4}};
    for (const auto& [button, menu] : dropDowns) {
        button->setMenu(menu);
        // With InstantPopup a press anywhere on the button opens the menu, and the button's own
        // action is not triggered.
        button->setPopupMode(QToolButton::InstantPopup);
        // The open menu holds the mouse, and a window opened from it keeps it: the button never
        // hears that the mouse left and would stay lit. Told so once the menu has closed.
        QToolButton* const b = button;
        connect(menu, &QMenu::aboutToHide, b, [b] {
            // The zero-delay timer runs the check once the event loop is back after the menu has
            // closed, when the cursor position is current. Passing `b` as context drops the call
            // if the button is gone by then.
            QTimer::singleShot(0, b, [b] {
                // Only a button Qt still counts as under the mouse, while the cursor is in fact
                // outside its rectangle, is reset. A button the cursor really is over keeps its
                // highlight.
                if (!b->underMouse() || b->rect().contains(b->mapFromGlobal(QCursor::pos())))
                    return;
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(b, &leave);
                // The synthetic Leave alone does not clear the under-mouse flag, which the style
                // reads when painting; clearing it and updating repaints the button unlit.
                b->setAttribute(Qt::WA_UnderMouse, false);
                b->update();
            });
        });
    }
}

// Maps each command to every menu entry, pop-up entry and toolbar button that starts it. `add`
// appends, so naming a command twice adds to its list. This must run before connectCommand: only
// the entries listed at a command's first connectCommand call get wired.
void TForm1::registerCommandEntries() {
    auto add = [this](Cmd c, std::initializer_list<QObject*> entries) {
        m_entries[c].insert(m_entries[c].end(), entries);
    };
    add(Cmd::Print, {MenuPrint, ToolbarButton9710});
    add(Cmd::ExportWord, {MenuExport, Pop1Export, ToolbarButton9711});
    add(Cmd::WordSearch, {MenuWordSearch, Pop1WordSearch, ToolbarButton976});
    add(Cmd::PatternSearch, {MenuPatternSearch, ToolbarButton977});
    add(Cmd::TermSearch, {MenuTermSearch, Pop1TermSearch});
    add(Cmd::SearchResults, {MenuResults, Pop1Results, ToolbarButton979});
    add(Cmd::FindInPage, {MenuFindInPage, Pop1FindInPage});
    add(Cmd::ContentsSearch, {MenuContentsSearch, Pop2ContentsSearch, ToolbarButton978});
    add(Cmd::ComfortStart, {MenuComfortStart, Pop5Start});
    add(Cmd::ComfortContinue, {MenuComfortContinue, Pop5Continue});
    add(Cmd::BookmarkList, {MenuBookmarks, Pop3Bookmarks});
    add(Cmd::AddBookmark, {MenuAddBookmark, Pop3AddBookmark, Pop1AddBookmark});
    add(Cmd::Appearance, {MenuAppearance, Pop1Params, ToolbarButton975});
    add(Cmd::ShopCatalogue, {MenuCatalogue, Pop4Catalogue});
    add(Cmd::ShopSearch, {MenuShopSearch, Pop4Search});
    add(Cmd::ShopCart, {MenuCart, Pop4Cart});
    add(Cmd::DownloadedBooks, {MenuDownloaded, Pop4Downloaded});
    add(Cmd::ConnectionSettings, {MenuConnection, Pop4Connection});
    add(Cmd::InfoService, {MenuInfo, ToolbarButton9715});
    add(Cmd::About, {MenuAbout});
    add(Cmd::ResumeReading, {MenuResume});
    // Every listed entry starts disabled; an entry becomes usable only when its command gets a
    // handler.
    for (auto& [cmd, entries] : m_entries)
        for (QObject* o : entries) {
            if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(false);
            if (auto* b = qobject_cast<QToolButton*>(o)) b->setEnabled(false);
        }
}

void TForm1::connectCommand(Cmd cmd, std::function<void()> handler) {
    // Entries are wired only on a command's first handler. A second call just replaces the stored
    // handler, and the existing connections pick it up. Example: connectCommand(Print, h1) and
    // then connectCommand(Print, h2) leaves MenuPrint running h2 once per click, with no duplicate
    // connection.
    const bool first = !m_handlers.count(cmd);
    m_handlers[cmd] = std::move(handler);
    if (!first) return;
    for (QObject* o : m_entries[cmd]) {
        // The handler is looked up at each trigger rather than captured, which is what lets a
        // later connectCommand swap it.
        auto run = [this, cmd] {
            if (auto it = m_handlers.find(cmd); it != m_handlers.end()) it->second();
        };
        if (auto* a = qobject_cast<QAction*>(o)) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, run);
        } else if (auto* b = qobject_cast<QToolButton*>(o)) {
            // The InfoService button is enabled only when the service is allowed.
            // setInfoServiceAllowed applies the same rule from the other side, so whichever of the
            // two runs last leaves the button right.
            b->setEnabled(cmd != Cmd::InfoService || m_infoAllowed);
            connect(b, &QToolButton::clicked, this, run);
        }
    }
}

void TForm1::setInfoServiceAllowed(bool allowed) {
    m_infoAllowed = allowed;
    ToolbarButton9715->setEnabled(allowed && commandConnected(Cmd::InfoService));
    // The menu entry is hidden when not allowed, while the toolbar button stays in place disabled.
    MenuInfo->setVisible(allowed);
}

void TForm1::ArrangeToolbar(QWidget* toolbar) {
    // Visible controls one after another from the left edge, in the toolbar's control order;
    // hidden controls keep their places and take no room.
    int x = 0;
    for (QObject* child : toolbar->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // isHidden, not isVisible, is tested. Before the window is shown every button would count
        // as invisible; only buttons hidden explicitly are skipped. Example: with all buttons 46
        // wide and "Show contents" hidden, "Hide contents" goes to x 0 and "Expand subfolders" to
        // 46, while the hidden button keeps its old position.
        if (!w || w->isHidden()) continue;
        // Only x changes; each button keeps its y.
        w->move(x, w->y());
        x += w->width();
    }
}

void TForm1::ToolButton1Click() {
    QList<int> sizes = Splitter1->sizes();
    // value() gives 0 for a missing pane, so a short size list cannot index out of range.
    const int total = sizes.value(0) + sizes.value(1);
    // A tree pane under 3 pixels wide counts as collapsed, since 2 is its minimum width. Example:
    // sizes {2, 998} give a total of 1000 and become {250, 750}, and {250, 750} becomes {2, 998}.
    // max() keeps the viewer's share from going negative when the total is under 250.
    if (PanelTree->width() < 3) {
        sizes = {250, std::max(0, total - 250)};
        ToolbarButton9716->hide();
        ToolbarButton971->show();
    } else {
        sizes = {2, std::max(0, total - 2)};
        ToolbarButton971->hide();
        ToolbarButton9716->show();
    }
    Splitter1->setSizes(sizes);
    // One of the two sidebar buttons replaces the other, so the toolbar is packed again to close
    // or fill the gap.
    ArrangeToolbar(ToolBar1);
}

// Shared by the Edit menu, the viewer pop-up with Ctrl+C, and the Copy toolbar button.
void TForm1::N8Click() {
    Viewer->copy();
}

void TForm1::Dsltkbnmdct1Click() {
    Viewer->selectAll();
}

// Shared by the File menu's exit entry; it closes the main window.
void TForm1::N7Click() {
    close();
}


