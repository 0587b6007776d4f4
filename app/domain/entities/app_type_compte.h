#pragma once

// The kind of the signed-in account, which decides the space the user is confined to.
enum class AppTypeCompte {
    proprietaire,        // shop owner: utilisateurs/{uid}
    employe,             // employee: a document of a shop's employes carrying the uid
    client,              // client space: comptes_clients/{uid}
    supraAdmin,          // claim supra_admin
    adminDelegue,        // claim admin_delegue
    reseau,              // network actor: a reseau document whose uid is the user's
    collaborateurDealer, // claim collaborateur_dealer, document collaborateurs_dealer/{uid}
};
