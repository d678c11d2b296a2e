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

// Builds the menus of the window, in the table's order, and the key actions.
void BuildActions(TMainForm& window, TKeyTable& keys);
// Makes a tool bar button of the window's look: object name, hint, glyph,
// shown or hidden.
using TButtonMaker = std::function<QToolButton*(const char* name, const QString& hint, int glyph, bool shown)>;
// Fills the tool bar with its buttons and separators, each button running
// the command of its menu item.
void BuildToolBar(TMainForm& window, const TButtonMaker& make);
// Ticks the checkable items that have a key in the settings store as the
// store says.
void CheckFromSettings(TMainForm& window);
