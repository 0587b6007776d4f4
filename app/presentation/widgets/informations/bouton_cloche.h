#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A bell icon button with a badge over its top right corner: white bold text of size 10 in a red
// circle at least 16 across, hidden when its text is empty.
class BoutonCloche final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutonCloche)

public:
    // icone: a name of iconeApp; nomBouton and nomBadge: the objectNames of the button and the badge.
    BoutonCloche(const QString& icone,
                 const QString& nomBouton,
                 const QString& nomBadge,
                 QWidget* parent = nullptr);

    void definirBadge(const QString& texte);
    QToolButton* bouton() const { return m_bouton; }

signals:
    void clicked();

private:
    QToolButton* m_bouton = nullptr;
    QLabel* m_badge = nullptr;
};
