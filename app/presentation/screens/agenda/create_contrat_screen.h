#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/agenda/app_rdv.h"
#include "app/presentation/screens/agenda/dialogue_ajout_signataire.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonApp;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// "Nouveau contrat": "Nom du contrat" ("champNom"), the text ("champContenu"), "Signataires (n/4)"
// ("titreSignataires") with "Ajouter" ("ajouterSignataire") while fewer than 4, one row per signatory
// ("ligneSignataire", its delete button "retirerSignataire") or "Aucun signataire ajouté.", the red error
// ("erreurContrat") and "Créer le contrat" ("creerContrat", "enregistrementContrat" while saving). From
// an appointment, the appointment's client is the first signatory and the title names its service. Saved,
// it gives way to the contract's detail.
class CreateContratScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateContratScreen)

public:
    CreateContratScreen(Conteneur& conteneur, std::optional<AppRdv> rdv, QWidget* parent = nullptr);
    ~CreateContratScreen() override;

    // The add dialog while it is open (a test seam), else null.
    DialogueAjoutSignataire* dialogueAjout() const { return m_dialogue; }

private:
    void construire(Lecteur& l);
    void afficher();
    QCoro::Task<> charger(QString boutiqueId);
    QWidget* formulaire();
    void rafraichir();
    QCoro::Task<> _ouvrirDialogueAjoutSignataire();
    void _retirerSignataire(qsizetype index);
    void _creerContrat();
    QCoro::Task<> creer(QString uid, QString boutiqueId, QList<SignataireEnCours> signataires);

    std::optional<AppRdv> m_rdv;
    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    std::optional<bool> m_permis;
    QList<SearchSelectItem> m_clients;
    QList<SearchSelectItem> m_collaborateurs;
    QList<SignataireEnCours> m_signataires;
    QString m_titreRdv; // the form's first title
    bool m_chargement = true;
    bool m_enregistrement = false;
    std::optional<QString> m_erreur;
    QPointer<DialogueAjoutSignataire> m_dialogue;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    AppTextField* m_nom = nullptr;
    QPlainTextEdit* m_contenu = nullptr;
    QLabel* m_titreSignataires = nullptr;
    BoutonApp* m_ajouter = nullptr;
    QVBoxLayout* m_lignes = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_bouton = nullptr;
    QWidget* m_indicateur = nullptr;
};
