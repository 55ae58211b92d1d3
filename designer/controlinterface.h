#pragma once

// What Qt Designer needs to know of one of the program's controls: its name,
// header, look in the widget box, default XML and how to build one. One
// class serves all seven of the plugin's controls (TSpinEdit, TVersionLabel,
// TURLLabel, TLabel, TImage, TRadioButton, TCheckBox); each is described by a
// TControlDescription.

#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QIcon>
#include <QObject>
#include <QStyle>
#include <QString>

#include <functional>

struct TControlDescription {
    QString name;        // the class name, as in a form description
    QString includeFile; // the header that declares it
    QString toolTip;
    QString whatsThis;
    QString iconFile; // a resource path
    QString domXml;   // the widget a drop from the widget box makes
    std::function<QWidget*(QWidget* parent)> create;
};

class TControlInterface : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit TControlInterface(TControlDescription description, QObject* parent = nullptr);

    [[nodiscard]] QString name() const override { return description_.name; }
    [[nodiscard]] QString group() const override;
    [[nodiscard]] QString toolTip() const override { return description_.toolTip; }
    [[nodiscard]] QString whatsThis() const override { return description_.whatsThis; }
    [[nodiscard]] QString includeFile() const override { return description_.includeFile; }
    [[nodiscard]] QIcon icon() const override;
    [[nodiscard]] bool isContainer() const override { return false; }
    [[nodiscard]] QString domXml() const override { return description_.domXml; }

    // Called by Qt Designer, not by a form loader such as QUiLoader: from
    // then on the controls built are for a form being edited, in design mode
    // from their first moment, and drawn as the program draws them: the
    // program's font stand-ins are registered, and check boxes and radio
    // buttons take its indicator metrics.
    void initialize(QDesignerFormEditorInterface* core) override;
    [[nodiscard]] bool isInitialized() const override { return initialized_; }

    [[nodiscard]] QWidget* createWidget(QWidget* parent) override;

private:
    // The program's style, for the controls of a form being edited.
    [[nodiscard]] static QStyle* FormStyle();

    TControlDescription description_;
    bool initialized_ = false;
};
