#pragma once

#include <memory>

#include <QString>

#include "app/core/services/rest/liste_rest_rafraichissable.h"

// One entry of the collaborator picker: a uid and the name shown.
struct EntreeEmploye {
    QString id;
    QString nom;
    bool operator==(const EntreeEmploye&) const = default;
};

// The shop's owner (name + " (propriétaire)") then its employees, read by REST.
QCoro::Task<ResultatChargement<EntreeEmploye>> chargerEntreesEmployes(QString boutiqueId);
// The list shared by every picker of the shop, in the registry under "selecteur_employes/" + shop for uid.
std::shared_ptr<ListeRestRafraichissable<EntreeEmploye>> listeEntreesEmployes(const QString& uid,
                                                                              const QString& boutiqueId);
