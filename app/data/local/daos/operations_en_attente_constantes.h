/*
 * Fixes the texts that the queue table stores for the type and the state of an operation.
 * OperationsEnAttenteDao checks values against the two tous() lists before it writes them.
 */
#pragma once

#include <QString>
#include <QStringList>

// The ten kinds of queued operation (the `type` column); each has its own payload form.
namespace TypeOperationEnAttente
{
inline const QString entreeRapide = QStringLiteral("entree_rapide");
inline const QString sortieStock = QStringLiteral("sortie_stock");
inline const QString transfertIntra = QStringLiteral("transfert_intra");
inline const QString reception = QStringLiteral("reception");
inline const QString validationInventaire = QStringLiteral("validation_inventaire");
inline const QString creationBc = QStringLiteral("creation_bc");
inline const QString creationVente = QStringLiteral("creation_vente");
inline const QString ajoutSignature = QStringLiteral("ajout_signature");
inline const QString creationDocument = QStringLiteral("creation_document");
inline const QString modificationDocument = QStringLiteral("modification_document");

// A new type must be added here as well as above: ajouterOperation refuses what this list lacks.
inline QStringList tous()
{
    return {entreeRapide, sortieStock,   transfertIntra, reception,        validationInventaire,
            creationBc,   creationVente, ajoutSignature, creationDocument, modificationDocument};
}
} // namespace TypeOperationEnAttente

// The states of a queued operation (the `statut` column).
namespace StatutOperationEnAttente
{
inline const QString enAttente = QStringLiteral("en_attente");
inline const QString enCours = QStringLiteral("en_cours");
inline const QString echec = QStringLiteral("echec");
inline const QString conflit = QStringLiteral("conflit");

// mettreAJourStatut accepts these states alone. The DAO's SQL also spells them out as literals, so
// renaming one here means changing those statements too.
inline QStringList tous()
{
    return {enAttente, enCours, echec, conflit};
}
} // namespace StatutOperationEnAttente
