#pragma once

#include <QPointer>
#include <QWidget>

// The main window of talvo: titled "talvo", placed for the primary screen (placerFenetrePrincipale()).
// It is created hidden and shows itself once its content, the application's root view, has painted its
// first frame, so that it never shows an empty frame; it takes the application icon just after.
class FenetrePrincipale final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FenetrePrincipale)

public:
    explicit FenetrePrincipale(QWidget* parent = nullptr);

    // Whether the content has painted its first frame (the window is then shown, or about to be).
    bool premiereImagePeinte() const { return m_peinte; }

protected:
    bool event(QEvent* evenement) override;
    void childEvent(QChildEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void montrer();
    void poserIcone();

    bool m_maximisee = false;
    bool m_peinte = false;
    bool m_iconePosee = false;
    QPointer<QWidget> m_contenu;
};
