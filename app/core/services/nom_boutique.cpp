/*
 * Reads one shop document and checks the type of the stored name, so a value that is not text
 * gives the fallback; nothing here catches an exception from the read.
 */
#include "app/core/services/nom_boutique.h"

#include "platform/cloud/base_documents.h"

QCoro::Task<QString> lireNomBoutique(BaseDocuments* documents, QString boutiqueId)
{
    QCoro::Task<InstantaneDocument> lecture =
        documents->lire(documents->document(QStringLiteral("boutiques/") + boutiqueId));
    const InstantaneDocument document = co_await std::move(lecture);
    const Valeur nom = document.donnees().valeur(QStringLiteral("nom_enc"));
    co_return nom.estTexte() ? nom.versTexte() : QStringLiteral("Boutique");
}
