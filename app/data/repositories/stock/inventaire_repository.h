#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/models/stock/app_inventaire.h"
#include "platform/state/flux.h"

class BaseDocuments;

// Every read and write of boutiques/{boutiqueId}/inventaires. Counts, lot counts and line deletions
// rewrite the whole lignes list from a read made in the same client-kit transaction, run again when
// another writer changed the document meanwhile; they write nothing when the document does not exist.
// No operation rounds a quantity, a gap or a valuation. Every operation takes the shop id.
class InventaireRepository final
{
public:
    explicit InventaireRepository(BaseDocuments& documents);

    // statut "en_cours", the server's creation time, no validation; the new document's id.
    QCoro::Task<QString> creerInventaire(QString auteurUid,
                                         QString boutiqueId,
                                         std::optional<Carte> filtre,
                                         QList<AppLigneInventaire> lignes,
                                         QString type);
    // The given ids found in a line of an "en_cours" inventory, once each, in first-appearance order;
    // no read for no id.
    QCoro::Task<QStringList> chercherArticlesEnConflit(QStringList articleIds, QString boutiqueId) const;
    // All the shop's inventories, unordered.
    Flux<QList<AppInventaire>> ecouterInventaires(const QString& boutiqueId) const;
    // Every line of the article: counted, its gap and the gap valued at prixRevient.
    QCoro::Task<> saisirQuantiteComptee(QString articleId,
                                        QString auteurUid,
                                        QString boutiqueId,
                                        QString inventaireId,
                                        Nombre prixRevient,
                                        Nombre quantiteComptee);
    // The lot at indexLot of the article's lines; the line counts the sum of its lots. A position
    // outside the lots changes no line (the author and time are still written).
    QCoro::Task<> saisirQuantiteCompteeLot(QString articleId,
                                           QString auteurUid,
                                           QString boutiqueId,
                                           int indexLot,
                                           QString inventaireId,
                                           Nombre prixRevient,
                                           Nombre quantiteComptee);
    QCoro::Task<>
    supprimerLigne(QString articleId, QString auteurUid, QString boutiqueId, QString inventaireId);
    // statut "valide" with the sum of the lines' valued gaps, without reading the document.
    QCoro::Task<> validerInventaire(QString auteurUid,
                                    QString boutiqueId,
                                    QString inventaireId,
                                    QList<AppLigneInventaire> lignes);
    QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString inventaireId, QString url);

    // Test seam: run inside each read-modify-write, after its read.
    static void definirApresLecturePourTests(std::function<void()> action);

private:
    // Reads lignes in a transaction, rewrites it with changer, with auteur_id and modif_timestamp.
    QCoro::Task<> reecrireLignes(QString boutiqueId,
                                 QString inventaireId,
                                 QString auteurUid,
                                 std::function<Liste(Liste)> changer);

    BaseDocuments& m_documents;
};
