/*
 * Declares the form that creates or edits an expense, the optional AppCharge given to the
 * constructor telling the two uses apart. The user's choices live in value members (frequency,
 * category, linked document, dates) beside pointers to the widgets that show them. Loading, date
 * picking, saving and paying are coroutines, so the screen also holds flags for work in progress.
 * Payments have their own amount field, error line, button and busy flag, apart from those of the
 * expense.
 */
#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/core/services/appel_reessayable.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/achats/app_reception.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/models/money/app_paiement_charge.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class ExtensibleCatalogFieldFirestore;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SearchSelectField;

// "Nouvelle charge" / "Modifier la charge": "champLibelle", "champMontant", "champNotes", the frequency
// ("choixFrequence"), the category ("champCategorie"), the linked document ("choixDocumentLie" with its
// notes and the pickers "champReceptionLiee" / "champBonCommandeLie"), the start ("boutonDebut") and end
// ("boutonFin", "retirerFin") dates, "erreur" and the main button. For an existing expense, the payment
// section: "champMontantPaiement", "choixModePaiement", "erreurPaiement", "Enregistrer le paiement" and the
// history ("lignePaiement", "aucunPaiement"). Needs saisir_charges_globales of finance.
class CreateChargeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateChargeScreen)

public:
    // Without a charge the form starts blank for a new expense; with one, the screen takes its own
    // optional copy, m_charge.
    CreateChargeScreen(Conteneur& conteneur,
                       std::optional<AppCharge> charge = std::nullopt,
                       QWidget* parent = nullptr);
    ~CreateChargeScreen() override;

private:
    void construireFormulaire(QWidget* contenu, QVBoxLayout* colonne);
    void construireDocumentLie(QWidget* contenu, QVBoxLayout* colonne);
    void construirePaiements(QWidget* contenu, QVBoxLayout* colonne);
    void mettreAJourEtat();
    void mettreAJourChoix();
    void afficherPaiements();
    void definirEnvoi(bool enCours);
    void definirPaiementEnCours(bool enCours);

    QCoro::Task<> _charger();
    QCoro::Task<> _choisirDate(bool debut);
    QCoro::Task<> _enregistrer();
    QCoro::Task<> _enregistrerPaiement();

    std::optional<AppCharge> m_charge;
    QString m_frequence = QStringLiteral("ponctuelle");
    std::optional<QString> m_categorie;
    // The start is a plain QDateTime, invalid until assigned, whereas the end is optional: nullopt
    // means that no end date is set.
    QDateTime m_debut;
    std::optional<QDateTime> m_fin;
    // Type and id are separate optionals, so a type can be held while no document id is.
    std::optional<QString> m_typeLie;
    std::optional<QString> m_idLie;
    QList<AppReception> m_receptions;
    QList<AppBonCommande> m_bonsCommande;
    QList<AppPaiementCharge> m_paiements;
    Abonnement m_suiviPaiements;
    // Three states: nullopt while the permission is not known, then true or false. Test
    // has_value() before reading it, since false and unknown are different answers.
    std::optional<bool> m_permis;
    std::optional<int> m_decimales; // of the shop's currency, once read
    // Starts true, so a new screen counts as loading until this is cleared.
    bool m_chargement = true;
    // Two flags, so that saving the expense and recording a payment can be tracked independently.
    bool m_envoiEnCours = false;
    bool m_paiementEnCours = false;
    AppelReessayable m_appelPaiement;

    // The widget pointers are null until the form is built; code that uses them must run after
    // that.
    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    AppTextField* m_libelle = nullptr;
    AppTextField* m_montant = nullptr;
    AppTextField* m_notes = nullptr;
    QComboBox* m_frequences = nullptr;
    ExtensibleCatalogFieldFirestore* m_champCategorie = nullptr;
    QComboBox* m_typesLies = nullptr;
    QLabel* m_noteProduction = nullptr;
    QLabel* m_noteEntreeRapide = nullptr;
    SearchSelectField* m_receptionLiee = nullptr;
    SearchSelectField* m_bonCommandeLie = nullptr;
    QPushButton* m_boutonDebut = nullptr;
    QLabel* m_notePonctuelle = nullptr;
    QPushButton* m_boutonFin = nullptr;
    QPushButton* m_retirerFin = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_enregistrer = nullptr;
    QWidget* m_sectionPaiement = nullptr;
    AppTextField* m_montantPaiement = nullptr;
    QComboBox* m_modesPaiement = nullptr;
    QLabel* m_erreurPaiement = nullptr;
    BoutonOuProgression* m_payer = nullptr;
    QWidget* m_historique = nullptr;
};
