#pragma once

#include <functional>
#include <memory>

#include <QHash>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/core/services/rest/liste_rest_rafraichissable.h"

// The process-wide holders of the REST lists, by key, all belonging to one signed-in user.
class RegistreListesRest
{
public:
    template <typename T>
    static std::shared_ptr<ListeRestRafraichissable<T>>
    obtenir(const QString& uid, const QString& cle, typename ListeRestRafraichissable<T>::Chargeur chargeur)
    {
        return obtenirSource<ListeRestRafraichissable<T>>(uid, cle, [&chargeur] {
            return std::make_shared<ListeRestRafraichissable<T>>(std::move(chargeur));
        });
    }

    template <typename Source>
    static std::shared_ptr<Source> obtenirSource(const QString& uid,
                                                 const QString& cle,
                                                 const std::function<std::shared_ptr<Source>()>& fabrique)
    {
        changerProprietaire(uid);
        if (auto existante = std::dynamic_pointer_cast<Source>(trouver(cle)))
            return existante;
        std::shared_ptr<Source> nouvelle = fabrique();
        ranger(cle, nouvelle);
        return nouvelle;
    }

    static void reinitialiserTout();
    // Nothing when the registry belongs to another user or holds no holder of that kind under the key.
    static void rafraichirSiExiste(const QString& uid, const QString& cle);
    static void ajouterDocumentSiExiste(const QString& uid, const QString& cle, const QString& documentId);

private:
    static void changerProprietaire(const QString& uid);
    static std::shared_ptr<SourceListeRest> trouver(const QString& cle);
    // Closes and replaces a holder of another kind under the key.
    static void ranger(const QString& cle, std::shared_ptr<SourceListeRest> source);
};
