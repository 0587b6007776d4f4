#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_ligne_document_vente.h"
#include "app/presentation/screens/ventes/statuts_documents_vente.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QVBoxLayout;

// The detail that the quote and client-order details share, following one document live: a progress
// indicator ("chargement") until it exists, then its number ("numeroDocument"), client
// ("clientDocument", "Client inconnu" when not cached), status badge ("statutDocument"), the recap rows
// ("ligneRecap"), the screen's own information, "Articles" and the lines ("ligneArticle"), the error
// ("erreur") and the actions ("actions"): none without the permission, a progress indicator while one
// runs, else "Voir le PDF" ("voirPdf", printed and stored), the share button ("partagerPdf", without the
// signature, nothing stored), "Ajouter une signature" ("ajouterSignature") or "Signé" ("signe"), then
// the screen's own actions.
class DetailDocumentVente : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailDocumentVente)

public:
    struct Textes {
        QString titre;
        QString action;     // of module caisse, for any action
        QString collection; // of the document, under the shop
        QString fichierPdf; // its stored PDF's name
    };
    // What the shared part shows of the document.
    struct Affichage {
        QString numero;
        QString clientId;
        PresentationStatut statut;
        ContenuDocumentVente contenu;
        std::optional<QString> signatureUrl;
        std::optional<QDateTime> signatureDate;
    };
    // The readings a PDF is built from.
    struct SourcesPdf {
        AppInfosFacturation infos;
        AppDevise devise;
        QString nomBoutique;
        QString nomClient;
        std::optional<QString> email;
        std::optional<QString> telephone;
    };

    ~DetailDocumentVente() override;

    bool occupe() const { return m_occupe; }

protected:
    DetailDocumentVente(Conteneur& conteneur, QString documentId, Textes textes, QWidget* parent);

    // The document shown, none while it does not exist (or cannot be read).
    void definirDocument(std::optional<Affichage> affichage);
    const QString& documentId() const { return m_documentId; }
    std::optional<QString> boutiqueId() const;
    std::optional<QString> uidConnecte() const;

    // The lines under the status badge (none by default).
    virtual void ajouterInformations(QWidget* parent, QVBoxLayout* colonne);
    // The actions after the signature's.
    virtual void ajouterActions(QWidget* parent, QVBoxLayout* colonne) = 0;
    // The document's PDF, with its signature or without.
    virtual QCoro::Task<QByteArray> genererPdf(const SourcesPdf& sources, bool avecSignature) = 0;
    virtual QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString url) = 0;

    // Runs the write with the busy flag set and the error cleared; a failure shows "Erreur : " and its text.
    QCoro::Task<> executer(std::function<QCoro::Task<>(QString uid, QString boutiqueId)> ecriture);
    QWidget*
    boutonAction(const QString& libelle, const QString& nom, std::function<void()> action, QWidget* parent);
    QWidget* noteVerte(const QString& texte, const QString& nom, QWidget* parent);
    QWidget* texteCourant(const QString& texte, const QString& nom, QWidget* parent);
    void redessiner();

private:
    QCoro::Task<> chargerClients(QString boutiqueId);
    void afficherEtat();
    void afficherActions();
    void definirOccupe(bool occupe);
    void definirErreur(const std::optional<QString>& erreur);
    QCoro::Task<SourcesPdf> lireSources(QString boutiqueId);
    QCoro::Task<> voirPdf();
    QCoro::Task<> partagerPdf();
    QCoro::Task<> ouvrirPadSignature();
    std::optional<ClientsTableData> client() const;

    QString m_documentId;
    Textes m_textes;
    std::optional<Affichage> m_affichage;
    std::optional<QHash<QString, ClientsTableData>> m_clients;
    bool m_clientsDemandes = false;
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QVBoxLayout* m_colonne = nullptr;
    QWidget* m_contenu = nullptr;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneActions = nullptr;
    QLabel* m_boiteErreur = nullptr;
};
