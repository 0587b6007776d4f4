#pragma once

#include <QWidget>

// Shown instead of the application when start-up fails: a title ("titreErreurDemarrage"), what went
// wrong ("detailErreurDemarrage") and a button that quits ("quitterApplication").
class ErreurDemarrageScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErreurDemarrageScreen)

public:
    ErreurDemarrageScreen(const QString& titre, const QString& detail, QWidget* parent = nullptr);
};
