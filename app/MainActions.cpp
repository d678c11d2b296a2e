// The main window's table of commands. Every menu item of the window, and
// every key it serves, is one row here: caption, keys, handler, checkable
// and checked state, shown or hidden. The File, Options, View and help menus
// keep their captions as laid out ("&Open                   O": the text after the
// spaces is part of the caption, no shortcut is bound to the item); their
// keys (Space, Backspace and the arrows, Enter, Escape) are rows of their
// own, as are the keys of the Picture menu, whose captions name them after
// a tab. Keys that the laid-out window leaves free take the standard
// meanings of image viewers (Ctrl+O, Page Down, F11, ...). The tool bar's
// buttons are a table of their own, each running its menu item's command.
#include "app/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <array>

#include "app/Glyphs.h"
#include "app/MainFrm.h"
#include "app/ViewOptions.h"
#include "settings/Settings.h"

namespace {

using TRun = void (*)(TMainForm&);

// Which modifiers a key is served with. Shift and Ctrl decide between a file
// and a page step; Alt and Meta are not looked at.
enum class THeld {
    kAny,        // any modifiers
    kPlain,      // neither Shift nor Ctrl
    kModified,   // Shift or Ctrl or both
    kShiftFree,  // nothing, or Shift alone (Shift types "+" on many keyboards)
    kExact,      // exactly the modifiers given
};

struct TKey {
    int key = 0;
    THeld held = THeld::kExact;
    Qt::KeyboardModifiers exact = Qt::NoModifier;
};

enum class TKind {
    kMenu,       // a menu of the menu bar
    kItem,       // a menu item
    kSeparator,  // a menu's separator
    kSubmenu,    // a submenu, filled by its builder
    kKey,        // a key of the window alone, in no menu
};

struct TRow {
    TKind kind = TKind::kItem;
    const char* name = "";     // the object name
    const char* caption = "";  // the menu caption
    QMenu* TMainForm::*menu = nullptr;      // kMenu, kSubmenu: where the window keeps it
    QAction* TMainForm::*action = nullptr;  // kItem, kSeparator: where the window keeps it
    TRun run = nullptr;
    std::array<TKey, 4> keys{};
    bool checkable = false;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    void (*fill)(TMainForm&, QMenu&) = nullptr;  // kSubmenu
    const char* setting = nullptr;  // a checkable item's key in the settings store
};

// The Options menu's hidden workspace colours: six radio items that do nothing.
void FillWorkspaceColours(TMainForm& w, QMenu& menu) {
    auto* colours = new QActionGroup(&menu);
    colours->setObjectName(QStringLiteral("WorkspaceColorGroup"));
    colours->setExclusive(true);
    QAction* TMainForm::*targets[] = {&TMainForm::Gray,  &TMainForm::Black, &TMainForm::White,
                                      &TMainForm::Red,   &TMainForm::Green, &TMainForm::Blue};
    const char* names[] = {"Gray", "Black", "White", "Red", "Green", "Blue"};
    for (int i = 0; i < 6; ++i) {
        QAction* colour = menu.addAction(QString::fromLatin1(names[i]));
        colour->setObjectName(QString::fromLatin1(names[i]));
        colour->setCheckable(true);
        colour->setChecked(i == 0);
        colours->addAction(colour);
        w.*targets[i] = colour;
        QObject::connect(colour, &QAction::triggered, &w, [&w, colour] { w.SetWorkspColor(colour); });
    }
}

void FillFrameRates(TMainForm& w, QMenu& menu) {
    auto* rates = new QActionGroup(&menu);
    rates->setExclusive(true);
    for (int rate : kFrameRates) {
        QAction* r = menu.addAction(QStringLiteral("%1 a second").arg(rate));
        r->setObjectName(QStringLiteral("FrameRate%1").arg(rate));
        r->setCheckable(true);
        r->setData(rate);
        rates->addAction(r);
        QObject::connect(r, &QAction::triggered, &w, [&w, rate] { w.FrameRateClick(rate); });
    }
}

void StepFile(TMainForm& w, TStepTo to) { w.Step(TStepUnit::kFile, to); }
void StepPage(TMainForm& w, TStepTo to) { w.Step(TStepUnit::kPage, to); }

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// clang-format off
const TRow kRows[] = {
    // --- File
    {.kind = TKind::kMenu, .name = "File", .caption = "&File", .menu = &TMainForm::File},
    {.name = "Open", .caption = "&Open                   O", .action = &TMainForm::Open,
     .run = [](TMainForm& w) { w.OpenClick(w.Open); }},
    {.name = "SaveAs", .caption = "&Save as ...          S", .action = &TMainForm::SaveAs,
     .run = [](TMainForm& w) { w.SaveAsBtnClick(w.SaveAs); }},
    {.kind = TKind::kSeparator, .name = "N1", .action = &TMainForm::N1},
    {.name = "Exit", .caption = "E&xit                      X", .action = &TMainForm::Exit,
     .run = [](TMainForm& w) { w.ExitClick(w.Exit); }},
    // --- Options
    {.kind = TKind::kMenu, .name = "Options", .caption = "&Options", .menu = &TMainForm::Options},
    {.name = "Properties", .caption = "&Properties        P", .action = &TMainForm::Properties,
     .run = [](TMainForm& w) { w.PropertiesClick(w.Properties); }},
    {.name = "TransparentOld", .caption = "&Transparent               T", .action = &TMainForm::TransparentOld,
     .run = [](TMainForm& w) { w.TransparentOldClick(w.TransparentOld); },
     .checkable = true, .checked = true, .visible = false},
    {.name = "AllPagesinOneOld", .caption = "&All Pages in One        A", .action = &TMainForm::AllPagesinOneOld,
     .run = [](TMainForm& w) { w.AllPagesinOneOldClick(w.AllPagesinOneOld); }, .visible = false},
    {.name = "WriteDispOld", .caption = "Write Disp", .action = &TMainForm::WriteDispOld,
     .checkable = true, .checked = true, .visible = false},
    {.kind = TKind::kSubmenu, .name = "WorkspaceColorOld", .caption = "Workspace &Color",
     .menu = &TMainForm::WorkspaceColorOld, .visible = false, .fill = FillWorkspaceColours},
    {.name = "Associate1", .caption = "Associate with &STI", .action = &TMainForm::Associate1,
     .visible = false, .enabled = false},
    // --- View
    {.kind = TKind::kMenu, .name = "View", .caption = "&View", .menu = &TMainForm::View},
    {.name = "NextFile", .caption = "&Next File in Directory               Space", .action = &TMainForm::NextFile,
     .run = [](TMainForm& w) { StepFile(w, TStepTo::kNext); }},
    {.name = "PrevFile", .caption = "&Previous File in Directory         Backspace", .action = &TMainForm::PrevFile,
     .run = [](TMainForm& w) { StepFile(w, TStepTo::kPrevious); }},
    {.name = "NextPage", .caption = "N&ext Page in File                     Ctrl+Space", .action = &TMainForm::NextPage,
     .run = [](TMainForm& w) { StepPage(w, TStepTo::kNext); }},
    {.name = "PrevPage", .caption = "P&revious Page in File               Ctrl+Backspace",
     .action = &TMainForm::PrevPage, .run = [](TMainForm& w) { StepPage(w, TStepTo::kPrevious); }},
    // --- View: the gallery (MainFrmGallery.cpp)
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "ShowGallery", .caption = "&Gallery\tG", .action = &TMainForm::ShowGallery,
     .run = [](TMainForm& w) { w.GalleryClick(false); }},
    {.name = "ShowGalleryPages", .caption = "Gallery of P&ages\tShift+G", .action = &TMainForm::ShowGalleryPages,
     .run = [](TMainForm& w) { w.GalleryClick(true); }},
    // --- Picture: the additions
    {.kind = TKind::kMenu, .name = "PictureMenu", .caption = "&Picture", .menu = &TMainForm::PictureMenu},
    {.name = "ZoomIn", .caption = "Zoom &In\t+", .action = &TMainForm::ZoomIn,
     .run = [](TMainForm& w) { w.ZoomInClick(w.ZoomIn); }},
    {.name = "ZoomOut", .caption = "Zoom &Out\t-", .action = &TMainForm::ZoomOut,
     .run = [](TMainForm& w) { w.ZoomOutClick(w.ZoomOut); }},
    {.name = "ActualSize", .caption = "&Actual Size\t0", .action = &TMainForm::ActualSize,
     .run = [](TMainForm& w) { w.ActualSizeClick(w.ActualSize); }},
    {.name = "FitToWindow", .caption = "&Fit to Window\tF", .action = &TMainForm::FitToWindow,
     .run = [](TMainForm& w) { w.FitToWindowClick(w.FitToWindow); }, .checkable = true, .setting = viewkey::kFitToWindow},
    {.name = "FullScreen", .caption = "F&ull Screen\tF11", .action = &TMainForm::FullScreen,
     .run = [](TMainForm& w) { w.FullScreenClick(w.FullScreen); }, .checkable = true},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "Play", .caption = "&Play Pages\tP", .action = &TMainForm::Play,
     .run = [](TMainForm& w) { w.PlayClick(w.Play); }, .checkable = true},
    {.kind = TKind::kSubmenu, .name = "FrameRateMenu", .caption = "Fra&me Rate", .menu = &TMainForm::FrameRateMenu,
     .fill = FillFrameRates},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "Checkerboard", .caption = "&Checkerboard Behind See-through Pixels", .action = &TMainForm::Checkerboard,
     .run = [](TMainForm& w) { w.CheckerboardClick(w.Checkerboard); }, .checkable = true, .setting = viewkey::kCheckerboard},
    {.name = "FreeWindowSize", .caption = "Free Window &Size", .action = &TMainForm::FreeWindowSize,
     .run = [](TMainForm& w) { w.FreeWindowSizeClick(w.FreeWindowSize); }, .checkable = true, .setting = viewkey::kFreeWindowSize},
    {.name = "LeftButtonPans", .caption = "Left Button &Drags the Picture", .action = &TMainForm::LeftButtonPans,
     .run = [](TMainForm& w) { w.LeftButtonPansClick(w.LeftButtonPans); }, .checkable = true, .setting = viewkey::kLeftButtonPans},
    {.name = "RememberRecent", .caption = "Remember Rece&nt Files", .action = &TMainForm::RememberRecent,
     .run = [](TMainForm& w) { w.RememberRecentClick(w.RememberRecent); }, .checkable = true, .setting = viewkey::kRememberRecent},
    {.name = "ShowStatusBar", .caption = "Status &Bar", .action = &TMainForm::ShowStatusBar,
     .run = [](TMainForm& w) { w.StatusBarClick(w.ShowStatusBar); }, .checkable = true, .setting = viewkey::kStatusBar},
    {.name = "ShowPalette", .caption = "Pa&lette\tL", .action = &TMainForm::ShowPalette,
     .run = [](TMainForm& w) { w.PaletteClick(w.ShowPalette); }, .checkable = true},
    // --- Picture: the game's drawing (MainFrmGame.cpp)
    {.name = "SoldierColours", .caption = "Soldier Colours...", .action = &TMainForm::SoldierColours,
     .run = [](TMainForm& w) { w.SoldierColoursClick(w.SoldierColours); }, .checkable = true},
    {.name = "GameShadows", .caption = "Game S&hadows", .action = &TMainForm::GameShadows,
     .run = [](TMainForm& w) { w.GameShadowsClick(w.GameShadows); }, .checkable = true, .setting = viewkey::kGameShadows},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "FirstFile", .caption = "Fi&rst File\tHome", .action = &TMainForm::FirstFile,
     .run = [](TMainForm& w) { StepFile(w, TStepTo::kFirst); }},
    {.name = "LastFile", .caption = "Las&t File\tEnd", .action = &TMainForm::LastFile,
     .run = [](TMainForm& w) { StepFile(w, TStepTo::kLast); }},
    {.name = "FirstPage", .caption = "First Pa&ge\tCtrl+Home", .action = &TMainForm::FirstPage,
     .run = [](TMainForm& w) { StepPage(w, TStepTo::kFirst); }},
    {.name = "LastPage", .caption = "Last Pag&e\tCtrl+End", .action = &TMainForm::LastPage,
     .run = [](TMainForm& w) { StepPage(w, TStepTo::kLast); }},
    // --- the help menu
    {.kind = TKind::kMenu, .name = "Help", .caption = "&?", .menu = &TMainForm::Help},
    {.name = "About", .caption = "&About         A", .action = &TMainForm::About,
     .run = [](TMainForm& w) { w.AboutClick(w.About); }},

    // --- the keys of the window as laid out
    {.kind = TKind::kKey, .name = "MaximizeKey", .run = [](TMainForm& w) { w.MaximizeOrRestore(); },
     .keys = {{{Qt::Key_Return, THeld::kAny}, {Qt::Key_Enter, THeld::kAny}}}},
    // Escape leaves full screen first; out of it, it ends the window.
    {.kind = TKind::kKey, .name = "CloseKey",
     .run = [](TMainForm& w) { w.FullScreen->isChecked() ? w.FullScreen->trigger() : w.ExitClick(nullptr); },
     .keys = {{{Qt::Key_Escape, THeld::kAny}}}},
    {.kind = TKind::kKey, .name = "NextFileKey", .run = [](TMainForm& w) { StepFile(w, TStepTo::kNext); },
     .keys = {{{Qt::Key_Space, THeld::kPlain}, {Qt::Key_Right, THeld::kPlain}, {Qt::Key_PageDown, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "PrevFileKey", .run = [](TMainForm& w) { StepFile(w, TStepTo::kPrevious); },
     .keys = {{{Qt::Key_Backspace, THeld::kPlain}, {Qt::Key_Left, THeld::kPlain}, {Qt::Key_PageUp, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "NextPageKey", .run = [](TMainForm& w) { StepPage(w, TStepTo::kNext); },
     .keys = {{{Qt::Key_Space, THeld::kModified}, {Qt::Key_Right, THeld::kModified},
               {Qt::Key_PageDown, THeld::kModified}}}},
    {.kind = TKind::kKey, .name = "PrevPageKey", .run = [](TMainForm& w) { StepPage(w, TStepTo::kPrevious); },
     .keys = {{{Qt::Key_Backspace, THeld::kModified}, {Qt::Key_Left, THeld::kModified},
               {Qt::Key_PageUp, THeld::kModified}}}},
    // --- the keys of the Picture menu
    {.kind = TKind::kKey, .name = "ZoomInKey", .run = [](TMainForm& w) { w.ZoomInClick(w.ZoomIn); },
     .keys = {{{Qt::Key_Plus, THeld::kShiftFree}, {Qt::Key_Equal, THeld::kShiftFree},
               {Qt::Key_Equal, THeld::kExact, kCtrl}}}},
    // Ctrl with "+" typed without Shift stays free, as the window has always
    // left it; Ctrl+Shift+"+" is Ctrl and the "+" key of most keyboards.
    {.kind = TKind::kKey, .name = "ZoomInShiftKey", .run = [](TMainForm& w) { w.ZoomInClick(w.ZoomIn); },
     .keys = {{{Qt::Key_Plus, THeld::kExact, kCtrlShift}}}},
    {.kind = TKind::kKey, .name = "ZoomOutKey", .run = [](TMainForm& w) { w.ZoomOutClick(w.ZoomOut); },
     .keys = {{{Qt::Key_Minus, THeld::kShiftFree}, {Qt::Key_Minus, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "ActualSizeKey", .run = [](TMainForm& w) { w.ActualSizeClick(w.ActualSize); },
     .keys = {{{Qt::Key_0, THeld::kShiftFree}, {Qt::Key_0, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "FitToWindowKey", .run = [](TMainForm& w) { w.FitToWindow->trigger(); },
     .keys = {{{Qt::Key_F, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "FullScreenKey", .run = [](TMainForm& w) { w.FullScreen->trigger(); },
     .keys = {{{Qt::Key_F11, THeld::kExact}}}},
    {.kind = TKind::kKey, .name = "PlayKey", .run = [](TMainForm& w) { w.PlayClick(w.Play); },
     .keys = {{{Qt::Key_P, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "PaletteKey", .run = [](TMainForm& w) { w.ShowPalette->trigger(); },
     .keys = {{{Qt::Key_L, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "FirstFileKey", .run = [](TMainForm& w) { StepFile(w, TStepTo::kFirst); },
     .keys = {{{Qt::Key_Home, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "LastFileKey", .run = [](TMainForm& w) { StepFile(w, TStepTo::kLast); },
     .keys = {{{Qt::Key_End, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "FirstPageKey", .run = [](TMainForm& w) { StepPage(w, TStepTo::kFirst); },
     .keys = {{{Qt::Key_Home, THeld::kModified}}}},
    {.kind = TKind::kKey, .name = "LastPageKey", .run = [](TMainForm& w) { StepPage(w, TStepTo::kLast); },
     .keys = {{{Qt::Key_End, THeld::kModified}}}},
    // --- the gallery's keys
    {.kind = TKind::kKey, .name = "GalleryKey", .run = [](TMainForm& w) { w.GalleryClick(false); },
     .keys = {{{Qt::Key_G, THeld::kExact}}}},
    {.kind = TKind::kKey, .name = "GalleryPagesKey", .run = [](TMainForm& w) { w.GalleryClick(true); },
     .keys = {{{Qt::Key_G, THeld::kExact, Qt::ShiftModifier}}}},
    // --- the standard keys of image viewers, free in the window as laid out
    {.kind = TKind::kKey, .name = "OpenKey", .run = [](TMainForm& w) { w.OpenClick(w.Open); },
     .keys = {{{Qt::Key_O, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "SaveAsKey", .run = [](TMainForm& w) { w.SaveAsBtnClick(w.SaveAs); },
     .keys = {{{Qt::Key_S, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "CopyKey", .run = [](TMainForm& w) { w.CopyBtnClick(w.CopyBtn); },
     .keys = {{{Qt::Key_C, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "PasteKey", .run = [](TMainForm& w) { w.PasteBtnClick(w.PasteBtn); },
     .keys = {{{Qt::Key_V, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "QuitKey", .run = [](TMainForm& w) { w.ExitClick(w.Exit); },
     .keys = {{{Qt::Key_Q, THeld::kExact, kCtrl}}}},
};
// clang-format on

// Every set of modifiers that the rule serves.
QList<Qt::KeyboardModifiers> ModifierSets(const TKey& key) {
    if (key.held == THeld::kExact) return {key.exact};
    if (key.held == THeld::kShiftFree) return {Qt::NoModifier, Qt::ShiftModifier};
    QList<Qt::KeyboardModifiers> sets;
    for (int bits = 0; bits < 16; ++bits) {
        Qt::KeyboardModifiers m;
        if (bits & 1) m |= Qt::ShiftModifier;
        if (bits & 2) m |= Qt::ControlModifier;
        if (bits & 4) m |= Qt::AltModifier;
        if (bits & 8) m |= Qt::MetaModifier;
        const bool modified = (bits & 3) != 0;
        if (key.held == THeld::kAny || (key.held == THeld::kModified) == modified) sets << m;
    }
    return sets;
}

void Connect(TMainForm& w, QAction* action, TRun run) {
    if (!run) return;
    QObject::connect(action, &QAction::triggered, &w, [&w, run] { run(w); });
}

}  // namespace

void TKeyTable::Add(QAction* action) {
    for (const QKeySequence& key : action->shortcuts()) {
        const int combined = key[0].toCombined();
        if (byKey_.contains(combined)) {
            clashes_ << key;
            continue;
        }
        byKey_.insert(combined, action);
    }
}

QAction* TKeyTable::Find(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    return byKey_.value(QKeyCombination(held, Qt::Key(event.key())).toCombined(), nullptr);
}

QList<QAction*> TKeyTable::Actions() const {
    QList<QAction*> actions;
    for (QAction* a : byKey_) {
        if (!actions.contains(a)) actions << a;
    }
    return actions;
}

void CheckFromSettings(TMainForm& w) {
    for (const TRow& row : kRows) {
        if (!row.setting || !row.action) continue;
        const TSettingKey* key = FindSettingKey(row.setting);
        if (key && key->flag) (w.*row.action)->setChecked(Settings().*key->flag);
    }
}

void BuildActions(TMainForm& w, TKeyTable& keys) {
    QMenu* current = nullptr;
    for (const TRow& row : kRows) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromLatin1(row.caption);
        switch (row.kind) {
            case TKind::kMenu:
                current = w.MainMenu->addMenu(caption);
                current->setObjectName(name);
                w.*row.menu = current;
                break;
            case TKind::kSubmenu: {
                QMenu* sub = current->addMenu(caption);
                sub->setObjectName(name);
                sub->menuAction()->setObjectName(name);
                sub->menuAction()->setVisible(row.visible);
                w.*row.menu = sub;
                row.fill(w, *sub);
                break;
            }
            case TKind::kSeparator: {
                QAction* separator = current->addSeparator();
                separator->setObjectName(name);
                if (row.action) w.*row.action = separator;
                break;
            }
            case TKind::kItem: {
                QAction* item = current->addAction(caption);
                item->setObjectName(name);
                item->setCheckable(row.checkable);
                item->setChecked(row.checked);
                item->setVisible(row.visible);
                item->setEnabled(row.enabled);
                w.*row.action = item;
                Connect(w, item, row.run);
                break;
            }
            case TKind::kKey: {
                // Owned by the window but added to no widget: the window finds
                // it by its key (TMainForm::keyPressEvent).
                auto* key = new QAction(&w);
                key->setObjectName(name);
                QList<QKeySequence> shortcuts;
                for (const TKey& k : row.keys) {
                    if (k.key == 0) continue;
                    for (Qt::KeyboardModifiers m : ModifierSets(k)) shortcuts << QKeySequence(QKeyCombination(m, Qt::Key(k.key)));
                }
                key->setShortcuts(shortcuts);
                Connect(w, key, row.run);
                keys.Add(key);
                break;
            }
        }
    }
}

void BuildToolBar(TMainForm& w, const TButtonMaker& make) {
    struct TButton {
        const char* name;  // "" for a separator
        const char* hint;
        int glyph;
        QToolButton* TMainForm::*button;
        QAction* TMainForm::*separator;
        TRun run;
        bool shown = true;  // hidden ones are disabled too
    };
    // clang-format off
    const TButton buttons[] = {
        {"OpenBtn", "Open", glyph::kOpen, &TMainForm::OpenBtn, nullptr,
         [](TMainForm& x) { x.OpenClick(x.OpenBtn); }},
        {"SaveAsBtn", "Save as", glyph::kSaveAs, &TMainForm::SaveAsBtn, nullptr,
         [](TMainForm& x) { x.SaveAsBtnClick(x.SaveAsBtn); }},
        {"ToolButton3", "", 0, nullptr, &TMainForm::ToolButton3, nullptr},
        {"CopyBtn", "Copy", glyph::kCopy, &TMainForm::CopyBtn, nullptr,
         [](TMainForm& x) { x.CopyBtnClick(x.CopyBtn); }},
        {"PasteBtn", "Paste", glyph::kPaste, &TMainForm::PasteBtn, nullptr,
         [](TMainForm& x) { x.PasteBtnClick(x.PasteBtn); }},
        {"AddBtn", "Add into STI", glyph::kAddIntoSti, &TMainForm::AddBtn, nullptr, nullptr, false},
        {"DelBut", "Delete from STI", glyph::kDeleteFromSti, &TMainForm::DelBut, nullptr, nullptr, false},
        {"ToolButton10", "", 0, nullptr, &TMainForm::ToolButton10, nullptr},
        {"InfoBtn", "Image information", glyph::kInformation, &TMainForm::InfoBtn, nullptr,
         [](TMainForm& x) { x.InfoBtnClick(x.InfoBtn); }},
        {"PrevBtn", "Previous file in directory", glyph::kPrevFile, &TMainForm::PrevBtn, nullptr,
         [](TMainForm& x) { StepFile(x, TStepTo::kPrevious); }},
        {"NextBtn", "Next file in directory", glyph::kNextFile, &TMainForm::NextBtn, nullptr,
         [](TMainForm& x) { StepFile(x, TStepTo::kNext); }},
        {"PrevPageBtn", "Previous page", glyph::kPrevPage, &TMainForm::PrevPageBtn, nullptr,
         [](TMainForm& x) { StepPage(x, TStepTo::kPrevious); }},
        {"NextPageBtn", "Next page", glyph::kNextPage, &TMainForm::NextPageBtn, nullptr,
         [](TMainForm& x) { StepPage(x, TStepTo::kNext); }},
    };
    // clang-format on
    for (const TButton& b : buttons) {
        if (b.separator) {
            QAction* separator = w.ToolBar->addSeparator();
            separator->setObjectName(QString::fromLatin1(b.name));
            w.*b.separator = separator;
            continue;
        }
        QToolButton* button = make(b.name, QString::fromLatin1(b.hint), b.glyph, b.shown);
        button->setEnabled(b.shown);
        w.*b.button = button;
        if (const TRun run = b.run) QObject::connect(button, &QToolButton::clicked, &w, [&w, run] { run(w); });
    }
}
