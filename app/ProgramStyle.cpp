// The application's style. Every menu bar and tool bar makes a hidden
// extension button ("»", shown when its items do not fit) and asks the style
// for that button's icon. The icon is a picture file, and Qt's reading of a
// picture file loads every image plugin installed in the system to ask
// whether one of them reads it, all before the window's first paint. Here
// those icons are the style's own, asked for only when first drawn; every
// other answer is the style's unchanged.
#include "app/ProgramStyle.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <memory>

#include "app/LaterIconEngine.h"

namespace {

// An icon of the style, made when a picture of it is first asked for.
class TLaterStyleIconEngine : public TLaterIconEngine {
public:
    // `option`, when given, is a plain one (a tool bar's: its direction
    // decides which way the arrows point) and is copied.
    TLaterStyleIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                          const QWidget* widget)
        : style_(const_cast<QStyle*>(style)), which_(which), widget_(const_cast<QWidget*>(widget)) {
        if (option) option_ = std::make_shared<QStyleOption>(*option);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine* clone() const override {
        auto* copy = new TLaterStyleIconEngine(style_, which_, nullptr, widget_);
        copy->option_ = option_;
        copy->icon_ = icon_;
        copy->made_ = made_;
        return copy;
    }
    QString key() const override { return QStringLiteral("TLaterStyleIconEngine"); }

private:
    const QIcon& Icon() override {
        if (!made_) {
            made_ = true;
            // The style is the application's for as long as any widget
            // shows this icon.
            if (style_) icon_ = style_->standardIcon(which_, option_.get(), widget_);
        }
        return icon_;
    }
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::shared_ptr<const QStyleOption> option_;
    QPointer<QWidget> widget_;
    QIcon icon_;
    bool made_ = false;
};

class TProgramStyle : public QProxyStyle {
public:
    explicit TProgramStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        const bool extension =
            which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
        if (!extension || (option && option->type != QStyleOption::SO_Default))
            return QProxyStyle::standardIcon(which, option, widget);
        return QIcon(new TLaterStyleIconEngine(baseStyle(), which, option, widget));
    }
};

}  // namespace

void InstallProgramStyle() {
    if (dynamic_cast<TProgramStyle*>(QApplication::style())) return;
    QApplication::setStyle(new TProgramStyle(QApplication::style()));
}
