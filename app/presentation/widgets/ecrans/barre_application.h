#pragma once

#include <QFrame>

// The app bar above a screen: its title ("titreBarre") in the title style, white on the primary colour
// (the theme's style sheet colours it through the objectName "barreApplication").
class BarreApplication final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarreApplication)

public:
    explicit BarreApplication(const QString& titre, QWidget* parent = nullptr);
};
