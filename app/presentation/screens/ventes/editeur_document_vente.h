#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/clients_table.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/models/ventes/app_ligne_document_vente.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class BarcodeScanButton;
class BoutonOuProgression;
class QLabel;
class QVBoxLayout;
class ResumeTotauxCard;
class SearchSelectField;
struct ResultatTotaux;

// The form that the quote and client-order editors share: the client picker ("choixClient"), the article
// picker ("choixArticle") and the scan button ("scanArticle"), amber warnings ("avertissement"), the error
// box ("erreur"), the line cards ("carteLigne": "champQte", "champPrix", "champRemiseLigne", "appliquer",
// "supprimerLigne", "sousTotalLigne"), "Remise globale" ("champRemiseGlobale"), "Notes" ("champNotes"),
// the totals card ("resumeTotaux", or "totauxIndisponibles") and the save button ("boutonPrincipal").
// While loading or while the permissions load it shows a progress indicator alone ("chargement");
// without the permission, "— Accès restreint —" ("accesRestreint"). Each screen fills the form from its
// source and stores the document.
class EditeurDocumentVente : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditeurDocumentVente)

public:
    struct Textes {
        QString titre;          // the form's title
        QString titreRestreint; // the title without the permission
        QString action;         // the permission of module caisse
        QString boutonEnregistrer;
    };

    ~EditeurDocumentVente() override;

    const QList<AppLigneDocumentVente>& lignes() const { return m_lignes; }
    const std::optional<QString>& clientId() const { return m_clientId; }
    const QString& modePrix() const { return m_modePrix; }
    const QList<ArticlesTableData>& articlesOfferts() const { return m_articles; }
    const QList<ClientsTableData>& clientsOfferts() const { return m_clients; }
    bool enChargement() const { return m_chargement; }
    bool enEnregistrement() const { return m_enregistrement; }

protected:
    EditeurDocumentVente(Conteneur& conteneur, Textes textes, QWidget* parent);
    // Starts loading; the screen calls it once its own members are set.
    void demarrer();

    // After loading: the form's state filled from the screen's source. articlesCaches: every cached article
    // of the shop, also those not offered.
    virtual void remplir(const QList<ArticlesTableData>& articlesCaches) = 0;
    // The elements between "Remise globale" and "Notes" (none by default).
    virtual void ajouterChampsIntermediaires(QWidget* contenu, QVBoxLayout* colonne);
    // Stores the document, then leaves the screen; a failure reaches enregistrer().
    virtual QCoro::Task<> sauvegarder(QString uid,
                                      QString boutiqueId,
                                      QList<AppLigneDocumentVente> lignes,
                                      Nombre remiseGlobale,
                                      std::optional<QString> notes) = 0;
    // Those elements enabled, or disabled while saving.
    virtual void activerChampsIntermediaires(bool actifs);

    // A line of quantity qte for the article, its price and rate as documents take them.
    AppLigneDocumentVente ligneDepuisArticle(const ArticlesTableData& article, Nombre qte) const;
    // Redraws what depends on the state: pickers' selection, lines and totals.
    void redessiner();
    void definirErreur(const std::optional<QString>& erreur);

    QList<AppLigneDocumentVente> m_lignes;
    std::optional<QString> m_clientId;
    QList<ArticlesTableData> m_articles; // offered
    QList<ClientsTableData> m_clients;   // offered
    AppConfigTva m_configTva;
    QString m_modePrix = QStringLiteral("ht");
    int m_decimales = 0;
    QStringList m_avertissements;
    AppTextField* m_remise = nullptr;
    AppTextField* m_notes = nullptr;

private:
    QCoro::Task<> charger();
    void afficherEtat();
    void construireFormulaire();
    void afficherLignes();
    QWidget* carteLigne(int index, QWidget* parent);
    void afficherTotaux();
    void ajouterArticle(const QString& articleId);
    void scanner(const QString& code);
    Nombre remiseGlobale() const;
    QCoro::Task<> enregistrer();
    void definirEnregistrement(bool enCours);

    Textes m_textes;
    bool m_chargement = true;
    bool m_enregistrement = false;
    bool m_formulaireConstruit = false;
    std::optional<QString> m_erreur;

    QVBoxLayout* m_colonne = nullptr;
    QWidget* m_contenu = nullptr;
    QWidget* m_corps = nullptr; // the loading page, the restricted text or the form
    QLabel* m_titre = nullptr;
    BarcodeScanButton* m_scan = nullptr;
    SearchSelectField* m_choixClient = nullptr;
    SearchSelectField* m_choixArticle = nullptr;
    QLabel* m_boiteErreur = nullptr;
    QVBoxLayout* m_zoneLignes = nullptr;
    ResumeTotauxCard* m_carteTotaux = nullptr;
    QLabel* m_totauxIndisponibles = nullptr;
    BoutonOuProgression* m_enregistrer = nullptr;
};
