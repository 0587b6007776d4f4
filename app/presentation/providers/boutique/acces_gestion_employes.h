#pragma once

class Lecteur;

// The staff management right (gerer_employes_permissions of administration_boutique) of the signed-in
// user, watched through the reader: held, and refused (the permissions loaded for a profile without it).
struct AccesGestionEmployes {
    bool droit = false;
    bool restreint = false;
};
AccesGestionEmployes accesGestionEmployes(Lecteur& l);
