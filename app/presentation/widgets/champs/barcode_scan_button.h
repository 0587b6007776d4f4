#pragma once

#include <QColor>
#include <QToolButton>

// Scanning is not available on this system: an icon button, always disabled, with its tooltip. It never
// emits codeScanne; screens still connect it to the field a code would fill.
class BarcodeScanButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeScanButton)

public:
    // No colour: the primary colour.
    explicit BarcodeScanButton(QWidget* parent = nullptr, const QColor& couleur = QColor());

signals:
    void codeScanne(const QString& code);

protected:
    // Stays disabled even when a caller enables it.
    void changeEvent(QEvent* evenement) override;
};
