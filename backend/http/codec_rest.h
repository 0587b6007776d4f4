#pragma once

#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include <QList>
#include <QString>

#include "backend/store/document_stocke.h"
#include "backend/store/document_texte.h"
#include "backend/store/ecriture.h"
#include "backend/store/requete_structuree.h"

// JSON of the document REST v1 protocol ⇄ the store's models. Every malformed input throws
// ErreurBackend INVALID_ARGUMENT with a message that names what is wrong.
namespace codec_rest
{

using Json = nlohmann::ordered_json;

Json analyserCorps(const QByteArray& corps); // an empty body reads as {}
// Refuses members other than the given ones.
void verifierMembres(const Json& objet, std::initializer_list<const char*> permis, const char* contexte);
const Json* membre(const Json& objet, const char* nom);
QString texte(const Json& j, const char* contexte);
qint64 entier(const Json& j, const char* contexte); // JSON number or decimal text, or {"value": n}
bool booleen(const Json& j, const char* contexte);

CheminChamp cheminChamp(const QString& texte);
QList<CheminChamp> cheminsChamps(const Json& masque, const char* contexte); // {"fieldPaths": [...]}
Horodatage horodatage(const QString& texte, const char* contexte);

// A Document body: its fields (and its name when present).
Carte champsDocument(const Json& document, QString* nom = nullptr);
Precondition precondition(const Json& j);
Ecriture ecriture(const Json& j, const QString& projet);
RequeteStructuree requete(const Json& structuredQuery, const QString& parent);
QList<Agregation> agregations(const Json& liste);

// The Document resource; with a mask, only those fields.
Json document(const QString& projet,
              const DocumentStocke& doc,
              const std::optional<QList<CheminChamp>>& masque = {});
QString texteHorodatage(const Horodatage& h);
// Appends the text of document(projet, doc, masque), byte for byte, without building it.
void ecrireDocument(QByteArray& sortie,
                    const QString& projet,
                    const DocumentStocke& doc,
                    const std::optional<QList<CheminChamp>>& masque = {});
// Appends the text of the Document resource of a document passed on as text: the same bytes as for
// the document its text holds.
void ecrireDocument(QByteArray& sortie, const QString& projet, const DocumentTexte& doc);
// The text of document(projet, doc, masque).
QByteArray texteDocument(const QString& projet,
                         const DocumentStocke& doc,
                         const std::optional<QList<CheminChamp>>& masque = {});

} // namespace codec_rest
