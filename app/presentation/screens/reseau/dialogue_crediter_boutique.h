#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "platform/values/nombre.h"

class AppTextField;
class CleOperationSignee;
class Conteneur;
class QLabel;
class QListWidget;
class QProgressBar;
class RechercheDifferee;

// What a confirmed shop credit asks for.
struct DemandeCreditBoutique {
    QString boutiqueId;
    Nombre montant;
    std::optional<QString> notes; // trimmed; none when empty
};

// "Créditer une boutique": "Solde de crédit Talvo disponible : " and the balance ("soldeDisponible"), the
// search field ("champRecherche") whose text is searched 400 ms after its last change (2 characters at
// least), a progress bar while a search runs ("indicateurRecherche"), the results ("resultatsBoutiques",
// a click selects), "Aucune boutique trouvée." ("aucuneBoutique"), "Montant" ("champMontant"), "Notes"
// ("champNotes") and the message line ("erreurDialogue"). Only the latest search's answer is kept; once
// the dialog is closed, however, no answer changes anything.
class DialogueCrediterBoutique final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueCrediterBoutique)

public:
    using Recherche = std::function<QCoro::Task<QList<AppBoutiqueRecherchee>>(QString terme)>;

    DialogueCrediterBoutique(Nombre solde, Recherche recherche, QWidget* parent = nullptr);
    ~DialogueCrediterBoutique() override;

    // Meaningful once the dialog was accepted.
    DemandeCreditBoutique demande() const;

    void done(int resultat) override;

private:
    void lancerRecherche();
    QCoro::Task<> rechercher(QString terme, quint64 numero);
    void remplirListe();
    void marquerSelection();
    void afficher();
    void crediter();

    Nombre m_solde;
    Recherche m_recherche;
    RechercheDifferee* m_attente = nullptr;
    QList<AppBoutiqueRecherchee> m_resultats;
    bool m_enRecherche = false;
    std::optional<QString> m_selection;
    std::optional<QString> m_message;
    Nombre m_montant;
    AppTextField* m_champRecherche = nullptr;
    QProgressBar* m_indicateur = nullptr;
    QListWidget* m_liste = nullptr;
    QLabel* m_aucune = nullptr;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_champNotes = nullptr;
    QLabel* m_erreur = nullptr;
};

// How a shop credit ended, for the view that started it.
struct IssueCreditBoutique {
    enum class Genre {
        Annule,  // the dialog closed without confirmation: nothing was called
        Credite, // booked; the success message was shown
        Echec,   // message: the text for the view's error line
    };
    Genre genre = Genre::Annule;
    QString message;
};

// The network home's shop credit. The operation key lives as long as this object (held by the view): a
// failed credit tried again for the same shop and amount sends the same key, so that the backend books it
// once; another shop or amount, or a credit after a success, gets a new key. The container must outlive it.
class CreditBoutiqueReseau final
{
public:
    explicit CreditBoutiqueReseau(Conteneur& conteneur);
    ~CreditBoutiqueReseau();

    // Opens the dialog over vue with the viewer's credit balance. Once confirmed, auConfirme runs (the view
    // sets its busy flag and clears its error), then crediterCompteTalvo; a success shows "Boutique créditée
    // avec succès." at the bottom of vue for 4 seconds when vue is still there.
    QCoro::Task<IssueCreditBoutique>
    executer(QWidget* vue, Nombre soldeCredit, std::function<void()> auConfirme = {});

private:
    Conteneur* m_conteneur;
    std::shared_ptr<CleOperationSignee> m_cle;
};
