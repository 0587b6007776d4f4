/*
 * Holds one map of list sources and the uid they belong to. Obtaining a source under another uid
 * first closes and forgets all those of the previous user, while the "SiExiste" calls only look up
 * and never create.
 */
#include "app/core/services/rest/registre_listes_rest.h"

namespace
{
struct Registre {
    QHash<QString, std::shared_ptr<SourceListeRest>> sources;
    std::optional<QString> proprietaire;
};

Registre& registre()
{
    static Registre r;
    return r;
}

template <typename Source> std::shared_ptr<Source> sourceDe(const QString& uid, const QString& cle)
{
    // An unset owner differs from every uid, so nothing is found after a reset.
    if (registre().proprietaire != uid)
        return nullptr;
    // The cast gives null for an absent key as well as for a source of another kind.
    return std::dynamic_pointer_cast<Source>(registre().sources.value(cle));
}
} // namespace

void RegistreListesRest::reinitialiserTout()
{
    // The map is emptied before the sources are closed.
    const auto sources = std::exchange(registre().sources, {});
    for (const auto& source : sources)
        source->fermer();
    registre().proprietaire.reset();
}

void RegistreListesRest::rafraichirSiExiste(const QString& uid, const QString& cle)
{
    // The task is not awaited; actualiser holds the list itself until it ends.
    if (auto source = sourceDe<SourceRestRafraichissable>(uid, cle))
        source->actualiser();
}

void RegistreListesRest::ajouterDocumentSiExiste(const QString& uid,
                                                 const QString& cle,
                                                 const QString& documentId)
{
    if (auto source = sourceDe<SourceRestPaginee>(uid, cle))
        source->ajouterDocument(documentId);
}

void RegistreListesRest::changerProprietaire(const QString& uid)
{
    if (registre().proprietaire == uid)
        return;
    reinitialiserTout();
    // Set last, because the reset clears the owner.
    registre().proprietaire = uid;
}

std::shared_ptr<SourceListeRest> RegistreListesRest::trouver(const QString& cle)
{
    return registre().sources.value(cle);
}

void RegistreListesRest::ranger(const QString& cle, std::shared_ptr<SourceListeRest> source)
{
    if (auto ancienne = registre().sources.value(cle))
        ancienne->fermer();
    registre().sources.insert(cle, std::move(source));
}
