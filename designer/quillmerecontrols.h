#pragma once

// The Qt Designer plugin: the program's own controls (TSpinEdit,
// TVersionLabel, TURLLabel, TLabel, TImage, TRadioButton, TCheckBox) in a
// "Quillmere" group of the widget box, and the window's pictures, which its
// form names.

#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QList>
#include <QObject>

class TQuillmereControls : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit TQuillmereControls(QObject* parent = nullptr);

    [[nodiscard]] QList<QDesignerCustomWidgetInterface*> customWidgets() const override {
        return controls_;
    }

private:
    QList<QDesignerCustomWidgetInterface*> controls_; // children of this object
};
