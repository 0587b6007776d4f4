#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/contrats/{c}, once the caller may use the shop.
namespace ReglesContrats
{

// A contract is created with exactly its ten fields, statut "brouillon", auteur_id the caller and every
// signatory "en_attente"; afterwards only pdf_url changes; never deleted. A temporary signing document
// {contratId}_sig{i} is set, updated and deleted freely, holding only temporaire, signature_url and
// signature_date.
// A temporary signing document's id: {contratId}_sig{i}.
bool estSignatureTemporaire(const QString& documentId);
bool ecritureContrat(const QString& documentId,
                     const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     const QString& uid);

// The files under contrats/: {x}/signature.png as image/png and {contratId}/contrat.pdf as
// application/pdf, nothing else.
bool typeFichierPermis(const QStringList& cheminSousContrats, const QString& typeContenu);

} // namespace ReglesContrats
