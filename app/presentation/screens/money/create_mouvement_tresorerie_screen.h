#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/services/appel_reessayable.h"
#include "app/data/models/achats/app_reception.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class PuceChoix;
class QCheckBox;
class QComboBox;
class QLabel;
class SearchSelectField;

// "Mouvement de trésorerie": the type chips ("typeSortie", "typeEntree"), "Source" ("champSource"),
// "Destination" ("champDestination", the accounts other than the source), "Montant" ("champMontant"),
// "Notes" ("champNotes"), the VAT switch ("interrupteurTva") when the motive is possible, the reception
// picker ("champReception") for an exit, the error ("erreur") and "Enregistrer". The movement is recorded
// by enregistrerMouvementTresorerie; the form closes on success. Needs gerer_tresorerie of finance.
class CreateMouvementTresorerieScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateMouvementTresorerieScreen)

public:
    explicit CreateMouvementTresorerieScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateMouvementTresorerieScreen() override;

private:
    void construireFormulaire(QWidget* contenu);
    void mettreAJourEtat();
    void mettreAJourChoix();
    void choisirSource(const QString& source);
    bool motifPossible() const;
    void definirEnvoi(bool enCours);

    QCoro::Task<> _chargerReceptions();
    QCoro::Task<> _enregistrer();

    QString m_type = QStringLiteral("sortie");
    QString m_source = QStringLiteral("caisse");
    QString m_destination = QStringLiteral("bancaire");
    std::optional<QString> m_reception;
    bool m_tva = false;
    std::optional<bool> m_permis;
    std::optional<int> m_decimales; // of the shop's currency, once read
    bool m_chargement = true;
    bool m_envoiEnCours = false;
    AppelReessayable m_appel;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_formulaire = nullptr;
    PuceChoix* m_sortie = nullptr;
    PuceChoix* m_entree = nullptr;
    QComboBox* m_sources = nullptr;
    QComboBox* m_destinations = nullptr;
    AppTextField* m_montant = nullptr;
    AppTextField* m_notes = nullptr;
    QWidget* m_blocTva = nullptr;
    QCheckBox* m_interrupteurTva = nullptr;
    QWidget* m_blocReception = nullptr;
    SearchSelectField* m_champReception = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_enregistrer = nullptr;
};
