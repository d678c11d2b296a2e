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

// A command: the window and what sent it (the menu item, key or button).
using TRun = void (*)(TMainForm&, QObject*);

// Which modifiers a key is served with. Shift and Ctrl decide between a file
// and a page step; Alt and Meta are not looked at.
enum class THeld {
    kAny,        // any modifiers
    kPlain,      // neither Shift nor Ctrl
    kModified,   // Shift or Ctrl or both
    // Unlike the three rules above, this one and kExact do take Alt and Meta into account: F is
    // served bare or with Shift, but Alt+F matches nothing.
    kShiftFree,  // nothing, or Shift alone (Shift types "+" on many keyboards)
    kExact,      // exactly the modifiers given
};

// One key a row is served with. The field exact is read under kExact alone, so {Key_G, kExact}
// means a bare G and {Key_O, kExact, kCtrl} means Ctrl+O. A key of 0 marks an unused slot.
struct TKey {
    int key = 0;
    THeld held = THeld::kExact;
    Qt::KeyboardModifiers exact = Qt::NoModifier;
};

// The kind decides which fields of a row Build reads. A menu takes its name and caption, a
// separator its name, and a submenu also visible and fill. An item reads all but keys and fill,
// with setting left to CheckFromSettings. A key row reads name, run and keys, so a caption or a
// checkable flag on it would have no effect.
enum class TKind {
    kMenu,       // a menu of the menu bar
    kItem,       // a menu item
    kSeparator,  // a menu's separator
    kSubmenu,    // a submenu, filled by its builder
    kKey,        // a key of the window alone, in no menu
};

// One line of the command table. The defaults describe the usual case, a visible and enabled item
// that cannot be checked, so a row names only what differs.
struct TRow {
    TKind kind = TKind::kItem;
    const char* name = "";     // the object name
    const char* caption = "";  // the menu caption
    // May stay null, as for WriteDispOld and Associate1: the item is then made but connected to
    // nothing.
    TRun run = nullptr;
    // At most four keys for each row. Slots left out are value-initialised to key 0 and skipped by
    // Build. A command that needs more keys, as zooming in does, takes a second row with the same
    // handler.
    std::array<TKey, 4> keys{};
    bool checkable = false;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    // Build calls this without a null check, so a kSubmenu row has to name its builder.
    void (*fill)(TMainForm&, TActionTable&, QMenu&, QHash<QString, QAction*>&) = nullptr;  // kSubmenu
    // Null for items whose check mark is not kept in the settings; CheckFromSettings passes over
    // those.
    const char* setting = nullptr;  // a checkable item's key in the settings store
};

// The Options menu's hidden workspace colours: six radio items that do nothing.
void FillWorkspaceColours(TMainForm& w, TActionTable&, QMenu& menu, QHash<QString, QAction*>& actions) {
    // The group is a child of the menu, so it is deleted along with the menu and needs no owner of
    // its own.
    auto* colours = new QActionGroup(&menu);
    colours->setObjectName(QStringLiteral("WorkspaceColorGroup"));
    colours->setExclusive(true);
    const char* names[] = {"Gray", "Black", "White", "Red", "Green", "Blue"};
    for (int i = 0; i < 6; ++i) {
        QAction* colour = menu.addAction(QString::fromLatin1(names[i]));
        colour->setObjectName(QString::fromLatin1(names[i]));
        colour->setCheckable(true);
        // Gray starts as the chosen one. setChecked emits toggled but not triggered, so
        // SetWorkspColor does not run for this.
        colour->setChecked(i == 0);
        colours->addAction(colour);
        // These items go into the same name table as the rows of kRows, so their object names must
        // not repeat a row's name: a second insert under one name replaces the first.
        actions.insert(colour->objectName(), colour);
        // The handler is given the item itself and can tell the six apart by it. With the window
        // as context object, the connection ends when the window is destroyed.
        QObject::connect(colour, &QAction::triggered, &w, [&w, colour] { w.SetWorkspColor(colour); });
    }
}

// Makes one radio item for each entry of kFrameRates, in that order. None is checked here, so
// until other code checks one the group shows no choice.
void FillFrameRates(TMainForm& w, TActionTable&, QMenu& menu, QHash<QString, QAction*>& actions) {
    auto* rates = new QActionGroup(&menu);
    rates->setExclusive(true);
    for (int rate : kFrameRates) {
        QAction* r = menu.addAction(QStringLiteral("%1 a second").arg(rate));
        // The name carries the rate, so a rate of 10 gives "FrameRate10". An item can be looked up
        // from a rate by building the same name, and the rate can be read back from its data.
        r->setObjectName(QStringLiteral("FrameRate%1").arg(rate));
        r->setCheckable(true);
        r->setData(rate);
        rates->addAction(r);
        actions.insert(r->objectName(), r);
        // The rate is captured by value because the loop variable is gone by the time the item is
        // clicked.
        QObject::connect(r, &QAction::triggered, &w, [&w, rate] { w.FrameRateClick(rate); });
    }
}

// The menu rows, the key rows and the tool bar buttons all step through these two helpers, so a
// change here reaches every way of stepping in this table.
void StepFile(TMainForm& w, TStepTo to) { w.Step(TStepUnit::kFile, to); }
void StepPage(TMainForm& w, TStepTo to) { w.Step(TStepUnit::kPage, to); }

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// Used with kExact, so both modifiers must be held: Ctrl alone does not match it.
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// clang-format off
const TRow kRows[] = {
    // --- File
    {.kind = TKind::kMenu, .name = "File", .caption = "&File"},
    {.name = "Open", .caption = "&Open                   O",
     .run = [](TMainForm& w, QObject* s) { w.OpenClick(s); }},
    {.name = "SaveAs", .caption = "&Save as ...          S",
     .run = [](TMainForm& w, QObject* s) { w.SaveAsBtnClick(s); }},
    {.kind = TKind::kSeparator, .name = "N1"},
    {.name = "Exit", .caption = "E&xit                      X",
     .run = [](TMainForm& w, QObject* s) { w.ExitClick(s); }},
    // --- Options
    {.kind = TKind::kMenu, .name = "Options", .caption = "&Options"},
    {.name = "Properties", .caption = "&Properties        P",
     .run = [](TMainForm& w, QObject* s) { w.PropertiesClick(s); }},
    {.name = "TransparentOld", .caption = "&Transparent               T",
     .run = [](TMainForm& w, QObject* s) { w.TransparentOldClick(s); },
     .checkable = true, .checked = true, .visible = false},
    {.name = "AllPagesinOneOld", .caption = "&All Pages in One        A",
     .run = [](TMainForm& w, QObject* s) { w.AllPagesinOneOldClick(s); }, .visible = false},
    {.name = "WriteDispOld", .caption = "Write Disp",
     .checkable = true, .checked = true, .visible = false},
    {.kind = TKind::kSubmenu, .name = "WorkspaceColorOld", .caption = "Workspace &Color", .visible = false, .fill = FillWorkspaceColours},
    {.name = "Associate1", .caption = "Associate with &STI",
     .visible = false, .enabled = false},
    // --- View
    {.kind = TKind::kMenu, .name = "View", .caption = "&View"},
    {.name = "NextFile", .caption = "&Next File in Directory               Space",
     .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kNext); }},
    {.name = "PrevFile", .caption = "&Previous File in Directory         Backspace",
     .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kPrevious); }},
    {.name = "NextPage", .caption = "N&ext Page in File                     Ctrl+Space",
     .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kNext); }},
    {.name = "PrevPage", .caption = "P&revious Page in File               Ctrl+Backspace", .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kPrevious); }},
    // --- View: the gallery (MainFrmGallery.cpp)
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "ShowGallery", .caption = "&Gallery\tG",
     .run = [](TMainForm& w, QObject*) { w.GalleryClick(false); }},
    {.name = "ShowGalleryPages", .caption = "Gallery of P&ages\tShift+G",
     .run = [](TMainForm& w, QObject*) { w.GalleryClick(true); }},
    // --- Picture: the additions
    {.kind = TKind::kMenu, .name = "PictureMenu", .caption = "&Picture"},
    {.name = "ZoomIn", .caption = "Zoom &In\t+",
     .run = [](TMainForm& w, QObject* s) { w.ZoomInClick(s); }},
    {.name = "ZoomOut", .caption = "Zoom &Out\t-",
     .run = [](TMainForm& w, QObject* s) { w.ZoomOutClick(s); }},
    {.name = "ActualSize", .caption = "&Actual Size\t0",
     .run = [](TMainForm& w, QObject* s) { w.ActualSizeClick(s); }},
    {.name = "FitToWindow", .caption = "&Fit to Window\tF",
     .run = [](TMainForm& w, QObject* s) { w.FitToWindowClick(s); }, .checkable = true, .setting = viewkey::kFitToWindow},
    {.name = "FullScreen", .caption = "F&ull Screen\tF11",
     .run = [](TMainForm& w, QObject* s) { w.FullScreenClick(s); }, .checkable = true},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "Play", .caption = "&Play Pages\tP",
     .run = [](TMainForm& w, QObject* s) { w.PlayClick(s); }, .checkable = true},
    {.kind = TKind::kSubmenu, .name = "FrameRateMenu", .caption = "Fra&me Rate",
     .fill = FillFrameRates},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "Checkerboard", .caption = "&Checkerboard Behind See-through Pixels",
     .run = [](TMainForm& w, QObject* s) { w.CheckerboardClick(s); }, .checkable = true, .setting = viewkey::kCheckerboard},
    {.name = "FreeWindowSize", .caption = "Free Window &Size",
     .run = [](TMainForm& w, QObject* s) { w.FreeWindowSizeClick(s); }, .checkable = true, .setting = viewkey::kFreeWindowSize},
    {.name = "LeftButtonPans", .caption = "Left Button &Drags the Picture",
     .run = [](TMainForm& w, QObject* s) { w.LeftButtonPansClick(s); }, .checkable = true, .setting = viewkey::kLeftButtonPans},
    {.name = "RememberRecent", .caption = "Remember Rece&nt Files",
     .run = [](TMainForm& w, QObject* s) { w.RememberRecentClick(s); }, .checkable = true, .setting = viewkey::kRememberRecent},
    {.name = "ShowStatusBar", .caption = "Status &Bar",
     .run = [](TMainForm& w, QObject* s) { w.StatusBarClick(s); }, .checkable = true, .setting = viewkey::kStatusBar},
    {.name = "ShowPalette", .caption = "Pa&lette\tL",
     .run = [](TMainForm& w, QObject* s) { w.PaletteClick(s); }, .checkable = true},
    // --- Picture: the game's drawing (MainFrmGame.cpp)
    {.name = "SoldierColours", .caption = "Soldier Colours...",
     .run = [](TMainForm& w, QObject* s) { w.SoldierColoursClick(s); }, .checkable = true},
    {.name = "GameShadows", .caption = "Game S&hadows",
     .run = [](TMainForm& w, QObject* s) { w.GameShadowsClick(s); }, .checkable = true, .setting = viewkey::kGameShadows},
    {.kind = TKind::kSeparator, .name = ""},
    {.name = "FirstFile", .caption = "Fi&rst File\tHome",
     .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kFirst); }},
    {.name = "LastFile", .caption = "Las&t File\tEnd",
     .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kLast); }},
    {.name = "FirstPage", .caption = "First Pa&ge\tCtrl+Home",
     .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kFirst); }},
    {.name = "LastPage", .caption = "Last Pag&e\tCtrl+End",
     .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kLast); }},
    // --- the help menu
    {.kind = TKind::kMenu, .name = "Help", .caption = "&?"},
    {.name = "About", .caption = "&About         A",
     .run = [](TMainForm& w, QObject* s) { w.AboutClick(s); }},

    // --- the keys of the window as laid out
    {.kind = TKind::kKey, .name = "MaximizeKey", .run = [](TMainForm& w, QObject*) { w.MaximizeOrRestore(); },
     .keys = {{{Qt::Key_Return, THeld::kAny}, {Qt::Key_Enter, THeld::kAny}}}},
    // Escape leaves full screen first; out of it, it ends the window.
    {.kind = TKind::kKey, .name = "CloseKey",
     .run = [](TMainForm& w, QObject* s) {
         // The menu item's check mark is taken as the full-screen state. The result is used
         // without a null check, so the row named "FullScreen" must exist under exactly that name.
         QAction* fullScreen = w.Actions().Action(QStringLiteral("FullScreen"));
         // trigger() flips the check mark first and then runs FullScreenClick, just as a click in
         // the menu would. Calling the handler directly would leave the mark set, and the next
         // Escape would take this branch again instead of ending the window.
         fullScreen->isChecked() ? fullScreen->trigger() : w.ExitClick(s);
     },
     .keys = {{{Qt::Key_Escape, THeld::kAny}}}},
    {.kind = TKind::kKey, .name = "NextFileKey", .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kNext); },
     .keys = {{{Qt::Key_Space, THeld::kPlain}, {Qt::Key_Right, THeld::kPlain}, {Qt::Key_PageDown, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "PrevFileKey", .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kPrevious); },
     .keys = {{{Qt::Key_Backspace, THeld::kPlain}, {Qt::Key_Left, THeld::kPlain}, {Qt::Key_PageUp, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "NextPageKey", .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kNext); },
     .keys = {{{Qt::Key_Space, THeld::kModified}, {Qt::Key_Right, THeld::kModified},
               {Qt::Key_PageDown, THeld::kModified}}}},
    {.kind = TKind::kKey, .name = "PrevPageKey", .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kPrevious); },
     .keys = {{{Qt::Key_Backspace, THeld::kModified}, {Qt::Key_Left, THeld::kModified},
               {Qt::Key_PageUp, THeld::kModified}}}},
    // --- the keys of the Picture menu
    {.kind = TKind::kKey, .name = "ZoomInKey", .run = [](TMainForm& w, QObject* s) { w.ZoomInClick(s); },
     .keys = {{{Qt::Key_Plus, THeld::kShiftFree}, {Qt::Key_Equal, THeld::kShiftFree},
               {Qt::Key_Equal, THeld::kExact, kCtrl}}}},
    // Ctrl with "+" typed without Shift stays free, as the window has always
    // left it; Ctrl+Shift+"+" is Ctrl and the "+" key of most keyboards.
    {.kind = TKind::kKey, .name = "ZoomInShiftKey", .run = [](TMainForm& w, QObject* s) { w.ZoomInClick(s); },
     .keys = {{{Qt::Key_Plus, THeld::kExact, kCtrlShift}}}},
    {.kind = TKind::kKey, .name = "ZoomOutKey", .run = [](TMainForm& w, QObject* s) { w.ZoomOutClick(s); },
     .keys = {{{Qt::Key_Minus, THeld::kShiftFree}, {Qt::Key_Minus, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "ActualSizeKey", .run = [](TMainForm& w, QObject* s) { w.ActualSizeClick(s); },
     .keys = {{{Qt::Key_0, THeld::kShiftFree}, {Qt::Key_0, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "FitToWindowKey", .run = [](TMainForm& w, QObject*) { w.Actions().Action(QStringLiteral("FitToWindow"))->trigger(); },
     .keys = {{{Qt::Key_F, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "FullScreenKey", .run = [](TMainForm& w, QObject*) { w.Actions().Action(QStringLiteral("FullScreen"))->trigger(); },
     .keys = {{{Qt::Key_F11, THeld::kExact}}}},
    {.kind = TKind::kKey, .name = "PlayKey", .run = [](TMainForm& w, QObject* s) { w.PlayClick(s); },
     .keys = {{{Qt::Key_P, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "PaletteKey", .run = [](TMainForm& w, QObject*) { w.Actions().Action(QStringLiteral("ShowPalette"))->trigger(); },
     .keys = {{{Qt::Key_L, THeld::kShiftFree}}}},
    {.kind = TKind::kKey, .name = "FirstFileKey", .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kFirst); },
     .keys = {{{Qt::Key_Home, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "LastFileKey", .run = [](TMainForm& w, QObject*) { StepFile(w, TStepTo::kLast); },
     .keys = {{{Qt::Key_End, THeld::kPlain}}}},
    {.kind = TKind::kKey, .name = "FirstPageKey", .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kFirst); },
     .keys = {{{Qt::Key_Home, THeld::kModified}}}},
    {.kind = TKind::kKey, .name = "LastPageKey", .run = [](TMainForm& w, QObject*) { StepPage(w, TStepTo::kLast); },
     .keys = {{{Qt::Key_End, THeld::kModified}}}},
    // --- the gallery's keys
    {.kind = TKind::kKey, .name = "GalleryKey", .run = [](TMainForm& w, QObject*) { w.GalleryClick(false); },
     .keys = {{{Qt::Key_G, THeld::kExact}}}},
    {.kind = TKind::kKey, .name = "GalleryPagesKey", .run = [](TMainForm& w, QObject*) { w.GalleryClick(true); },
     .keys = {{{Qt::Key_G, THeld::kExact, Qt::ShiftModifier}}}},
    // --- the standard keys of image viewers, free in the window as laid out
    {.kind = TKind::kKey, .name = "OpenKey", .run = [](TMainForm& w, QObject* s) { w.OpenClick(s); },
     .keys = {{{Qt::Key_O, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "SaveAsKey", .run = [](TMainForm& w, QObject* s) { w.SaveAsBtnClick(s); },
     .keys = {{{Qt::Key_S, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "CopyKey", .run = [](TMainForm& w, QObject* s) { w.CopyBtnClick(s); },
     .keys = {{{Qt::Key_C, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "PasteKey", .run = [](TMainForm& w, QObject* s) { w.PasteBtnClick(s); },
     .keys = {{{Qt::Key_V, THeld::kExact, kCtrl}}}},
    {.kind = TKind::kKey, .name = "QuitKey", .run = [](TMainForm& w, QObject* s) { w.ExitClick(s); },
     .keys = {{{Qt::Key_Q, THeld::kExact, kCtrl}}}},
};
// clang-format on

// Every set of modifiers that the rule serves.
QList<Qt::KeyboardModifiers> ModifierSets(const TKey& key) {
    // The two rules that name their modifiers outright are answered first; the loop below handles
    // the rules that depend on Shift and Ctrl and ignore the rest.
    if (key.held == THeld::kExact) return {key.exact};
    if (key.held == THeld::kShiftFree) return {Qt::NoModifier, Qt::ShiftModifier};
    QList<Qt::KeyboardModifiers> sets;
    // Counts through all 16 combinations of four modifiers, one bit each. kAny keeps all 16,
    // kPlain the 4 without Shift and Ctrl, and kModified the other 12.
    for (int bits = 0; bits < 16; ++bits) {
        Qt::KeyboardModifiers m;
        if (bits & 1) m |= Qt::ShiftModifier;
        if (bits & 2) m |= Qt::ControlModifier;
        if (bits & 4) m |= Qt::AltModifier;
        if (bits & 8) m |= Qt::MetaModifier;
        // Bits 1 and 2 are Shift and Ctrl, so the mask 3 leaves Alt and Meta out of the decision.
        // For bits = 5 (Shift+Alt) this is true, for bits = 4 (Alt alone) it is false.
        const bool modified = (bits & 3) != 0;
        // For the two rules other than kAny, the set is kept when "the rule wants a modifier"
        // equals "one is held". With bits = 4, kPlain compares false with false and keeps Alt;
        // kModified compares true with false and drops it.
        if (key.held == THeld::kAny || (key.held == THeld::kModified) == modified) sets << m;
    }
    return sets;
}

// Joins an action to its row's handler and passes the action on as the sender. The checked state
// that triggered carries is dropped, so a handler that needs it has to ask the item. Rows without
// a handler are left unconnected.
void Connect(TMainForm& w, QAction* action, TRun run) {
    if (!run) return;
    QObject::connect(action, &QAction::triggered, &w, [&w, run, action] { run(w, action); });
}

}  // namespace

// Enters each shortcut of the action under its combined code. The shortcuts must already be set on
// the action, since they are read once, here; changing them later does not alter the table.
void TKeyTable::Add(QAction* action) {
    for (const QKeySequence& key : action->shortcuts()) {
        // Key and modifiers packed into one integer: Ctrl+O is 0x04000000 | 0x4F = 0x0400004F.
        // Only the first stroke of a sequence is looked at, which is enough because Build makes
        // sequences of a single stroke.
        const int combined = key[0].toCombined();
        // The first action to claim a key keeps it, so the order of the rows decides. The later
        // claim is recorded in clashes_ and not entered, while the action's other keys still are.
        if (byKey_.contains(combined)) {
            clashes_ << key;
            continue;
        }
        byKey_.insert(combined, action);
    }
}

// Looks up the action for a key press, or null when no row serves it. There is no matching of
// rules here: Add has already entered every served combination, so one exact lookup is enough.
QAction* TKeyTable::Find(const QKeyEvent& event) const {
    // Qt marks keys of the numeric pad with an extra modifier that no entry of the table has.
    // Without removing it, the pad's Enter, "+" and "-" would find nothing.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    return byKey_.value(QKeyCombination(held, Qt::Key(event.key())).toCombined(), nullptr);
}

// Lists each action once, though many keys may lead to it: NextFileKey alone has 3 keys with 4
// modifier sets each, which makes 12 entries.
QList<QAction*> TKeyTable::Actions() const {
    QList<QAction*> actions;
    for (QAction* a : byKey_) {
        if (!actions.contains(a)) actions << a;
    }
    return actions;
}

// Sets the check marks of the items that mirror a yes/no setting. It has to run after Build, which
// makes the items. setChecked does not emit triggered, so no click handler runs and none acts on a
// value that was just read.
void TActionTable::CheckFromSettings() const {
    for (const TRow& row : kRows) {
        if (!row.setting || row.kind != TKind::kItem) continue;
        // The row holds only the setting's name; the entry found for it supplies a pointer to the
        // member that holds the flag. An unknown name, an entry without a flag or a missing item
        // leaves the mark as it is.
        const TSettingKey* key = FindSettingKey(row.setting);
        QAction* item = Action(QString::fromLatin1(row.name));
        if (key && key->flag && item) item->setChecked(Settings().*key->flag);
    }
}

// Walks the table once, top to bottom, so the order of the rows is the order in the menus. It is
// meant for a single call: a second one would add every menu and key action again.
void TActionTable::Build(TMainForm& w, QMenuBar& menuBar) {
    // The menu that items are being added to. Only a kMenu row changes it, so the rows after a
    // submenu carry on in the parent: Associate1 lands in Options, not among the workspace
    // colours.
    QMenu* current = nullptr;
    for (const TRow& row : kRows) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromLatin1(row.caption);
        // The table begins with a menu: submenus, separators and items go
        // into the menu above them.
        const bool inMenu = row.kind == TKind::kSubmenu || row.kind == TKind::kSeparator || row.kind == TKind::kItem;
        // Rows that need a menu are dropped without a message if none has been started. Key rows
        // do not depend on one and pass.
        if (inMenu && !current) continue;
        switch (row.kind) {
            case TKind::kMenu:
                current = menuBar.addMenu(caption);
                current->setObjectName(name);
                menus_.insert(name, current);
                break;
            case TKind::kSubmenu: {
                QMenu* sub = current->addMenu(caption);
                sub->setObjectName(name);
                sub->menuAction()->setObjectName(name);
                // Hiding has to go through the menu's action, which is its entry in the parent
                // menu. The visibility of the QMenu itself is that of the popup window.
                sub->menuAction()->setVisible(row.visible);
                menus_.insert(name, sub);
                // The builder gets actions_ directly, so the items it makes can be found by name
                // like those of the table.
                row.fill(w, *this, *sub, actions_);
                break;
            }
            case TKind::kSeparator: {
                QAction* separator = current->addSeparator();
                separator->setObjectName(name);
                // Several separators have no name. Stored under the empty string they would
                // replace one another, so only named ones such as N1 are kept.
                if (!name.isEmpty()) actions_.insert(name, separator);
                break;
            }
            case TKind::kItem: {
                QAction* item = current->addAction(caption);
                item->setObjectName(name);
                item->setCheckable(row.checkable);
                // Gives the item its starting mark, true for TransparentOld and WriteDispOld.
                // Items with a setting get theirs later from CheckFromSettings.
                item->setChecked(row.checked);
                item->setVisible(row.visible);
                item->setEnabled(row.enabled);
                // Names are the keys of this table and have to be unique across items, named
                // separators, key rows and the builders' items. Handlers in kRows look up
                // "FullScreen", "FitToWindow" and "ShowPalette" here, so renaming such a row means
                // changing them too.
                actions_.insert(name, item);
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
                    // Empty slot of the fixed array of four.
                    if (k.key == 0) continue;
                    // Each rule is spelled out as separate shortcuts. Escape with kAny gives 16,
                    // Space with kPlain gives 4, and the three keys of NextPageKey with kModified
                    // give 36.
                    for (Qt::KeyboardModifiers m : ModifierSets(k))
                        shortcuts << QKeySequence(QKeyCombination(m, Qt::Key(k.key)));
                }
                // Must come before keys_.Add, which reads the key list back from the action. As
                // the action is on no widget, Qt does not fire these shortcuts itself; they serve
                // as the data for the lookup.
                key->setShortcuts(shortcuts);
                Connect(w, key, row.run);
                keys_.Add(key);
                // Key actions share the name table with the menu items, hence names such as
                // "ZoomInKey" beside "ZoomIn": with equal names the key would replace the item.
                actions_.insert(name, key);
                break;
            }
        }
    }
}

// Lays out the tool bar from its own table. The caller's make function creates each button; this
// method then sets its enabled state, files it by name and connects it. Buttons are kept in
// buttons_, apart from the menu items, while separators go into actions_ with the other actions.
void TActionTable::BuildToolBar(TMainForm& w, QToolBar& toolBar, const TButtonMaker& make) {
    struct TButton {
        const char* name;
        const char* hint;  // null for a separator
        int glyph;
        TRun run;
        // Only the two STI editing buttons set this to false. They have no handler either, so
        // showing one takes a handler as well as this flag.
        bool shown = true;  // hidden ones are disabled too
    };
    // clang-format off
    const TButton buttons[] = {
        {"OpenBtn", "Open", glyph::kOpen, [](TMainForm& x, QObject* s) { x.OpenClick(s); }},
        {"SaveAsBtn", "Save as", glyph::kSaveAs, [](TMainForm& x, QObject* s) { x.SaveAsBtnClick(s); }},
        {"ToolButton3", nullptr, 0, nullptr},
        {"CopyBtn", "Copy", glyph::kCopy, [](TMainForm& x, QObject* s) { x.CopyBtnClick(s); }},
        {"PasteBtn", "Paste", glyph::kPaste, [](TMainForm& x, QObject* s) { x.PasteBtnClick(s); }},
        {"AddBtn", "Add into STI", glyph::kAddIntoSti, nullptr, false},
        {"DelBut", "Delete from STI", glyph::kDeleteFromSti, nullptr, false},
        {"ToolButton10", nullptr, 0, nullptr},
        {"InfoBtn", "Image information", glyph::kInformation, [](TMainForm& x, QObject* s) { x.InfoBtnClick(s); }},
        {"PrevBtn", "Previous file in directory", glyph::kPrevFile,
         [](TMainForm& x, QObject*) { StepFile(x, TStepTo::kPrevious); }},
        {"NextBtn", "Next file in directory", glyph::kNextFile,
         [](TMainForm& x, QObject*) { StepFile(x, TStepTo::kNext); }},
        {"PrevPageBtn", "Previous page", glyph::kPrevPage,
         [](TMainForm& x, QObject*) { StepPage(x, TStepTo::kPrevious); }},
        {"NextPageBtn", "Next page", glyph::kNextPage,
         [](TMainForm& x, QObject*) { StepPage(x, TStepTo::kNext); }},
    };
    // clang-format on
    for (const TButton& b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        // A missing hint is what marks a separator, so a real button always needs one. The glyph
        // and handler of a separator row are not read.
        if (!b.hint) {
            QAction* separator = toolBar.addSeparator();
            separator->setObjectName(name);
            actions_.insert(name, separator);
            continue;
        }
        QToolButton* button = make(b.name, QString::fromLatin1(b.hint), b.glyph, b.shown);
        // Disables the buttons that are not shown, whatever state make left them in.
        button->setEnabled(b.shown);
        buttons_.insert(name, button);
        // The handler is copied out of the row because the table is local to this method. A lambda
        // that held a reference to b would outlive it and read freed stack memory at the first
        // click. Rows with a null handler get no connection.
        if (const TRun run = b.run)
            QObject::connect(button, &QToolButton::clicked, &w, [&w, run, button] { run(w, button); });
    }
}
