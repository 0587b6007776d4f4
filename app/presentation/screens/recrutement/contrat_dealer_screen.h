#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class Conteneur;
class PrimaryButton;
class QCheckBox;
class QLabel;
class QPushButton;
class SecondaryButton;

// The dealer contract (/reseau/contrat), which refuses the back navigation: the summary, the full text
// ("lireContratComplet"), the acceptance box ("caseAcceptation"), "Valider" ("boutonValider") through
// accepterContratDealer, and "Je refuse" ("boutonRefuser"), which signs out cleanly once confirmed. The
// router moves the dealer on once the profile follows the accepted version.
class ContratDealerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContratDealerScreen)

public:
    explicit ContratDealerScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // One summary line: its number, the text up to and including the first ". " in bold (the whole
    // line without one), as rich text.
    static QString _ligneResume(int numero, const QString& texte);

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    void actualiser();
    void definirErreur(const QString& texte);
    void _ouvrirContratComplet();
    static QCoro::Task<> _accepter(QPointer<ContratDealerScreen> ecran);
    static QCoro::Task<> _refuser(QPointer<ContratDealerScreen> ecran);

    QPointer<Conteneur> m_conteneur;
    QCheckBox* m_case = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_accepte = nullptr;
    PrimaryButton* m_valider = nullptr;
    QWidget* m_progression = nullptr;
    SecondaryButton* m_refuser = nullptr;
    QPushButton* m_lien = nullptr;
    bool m_enCours = false;
    bool m_accepteOk = false;
};
