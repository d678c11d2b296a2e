// The main window's commands in one table: each row is a menu item or a key,
// with its caption, its keys, its handler, its checkable state and (a
// switch of the Picture menu) its key in the settings store.
// The table builds the menus (MainActions.cpp) and the window's keys; a key
// is a QAction shortcut, found by the key the window receives, and the
// window serves it without marking it as consumed.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class QKeyEvent;
class TMainForm;

// The window's keys: every shortcut of the table's key actions, each served
// by one action.
class TKeyTable {
public:
    // Records the action's shortcuts; a key claimed twice is a fault of the
    // table (the second claim is ignored and reported by Clashes()).
    void Add(QAction* action);
    // The action that serves the key of the event, or null. The keypad
    // modifier is not looked at ("+" on the keypad is "+").
    QAction* Find(const QKeyEvent& event) const;
    // The keys that two rows claimed.
    const QList<QKeySequence>& Clashes() const { return clashes_; }
    // Every action that serves a key.
    QList<QAction*> Actions() const;

private:
    QHash<int, QAction*> byKey_;
    QList<QKeySequence> clashes_;
};

// Makes a tool bar button of the window's look: object name, hint, glyph,
// shown or hidden.
using TButtonMaker = std::function<QToolButton*(const char* name, const QString& hint, int glyph, bool shown)>;

// The window's table of commands, built once: it owns the menu items, the
// menus, the separators, the key actions and the tool bar's buttons, each
// by its object name, and the window asks it for them. Every command calls
// a public function of the window.
class TActionTable {
public:
    // Builds the menus into the menu bar, in the table's order, and the key
    // actions (owned by the window, added to no widget).
    void Build(TMainForm& window, QMenuBar& menuBar);
    // Fills the tool bar with its buttons and separators, each button
    // running the command of its menu item.
    void BuildToolBar(TMainForm& window, QToolBar& toolBar, const TButtonMaker& make);
    // Ticks the checkable items that have a key in the settings store as the
    // store says.
    void CheckFromSettings() const;

    // The menu item, separator or key action of the name; null for none.
    QAction* Action(const QString& name) const { return actions_.value(name, nullptr); }
    // The menu (or submenu) of the name; null for none.
    QMenu* Menu(const QString& name) const { return menus_.value(name, nullptr); }
    // The tool bar button of the name; null for none.
    QToolButton* Button(const QString& name) const { return buttons_.value(name, nullptr); }
    // The window's keys, from the table's key actions.
    const TKeyTable& Keys() const { return keys_; }

private:
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QToolButton*> buttons_;
    TKeyTable keys_;
};
