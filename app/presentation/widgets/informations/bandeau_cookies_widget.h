#pragma once

#include <QWidget>

// The cookie banner that the root view keeps above every screen; it displays nothing.
class BandeauCookiesWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BandeauCookiesWidget)

public:
    explicit BandeauCookiesWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
};
