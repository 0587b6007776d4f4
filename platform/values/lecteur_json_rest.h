#pragma once

#include <string>
#include <string_view>

#include <QByteArrayView>
#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// Reads typed REST JSON text straight into values, in one pass, without the JSON library's tree.
// It knows the forms the store and the backend write; anything else (a rare spelling, a fault)
// throws Abandon, and the caller reads the text again with the JSON library, which gives the errors.
class LecteurJsonRest
{
public:
    struct Abandon {
    };

    explicit LecteurJsonRest(QByteArrayView texte);

    // A "fields" object, or null (no fields).
    Carte champsOuNul(int profondeur = 0);
    // Only white space is left.
    void finir();

    bool signe(char c);
    void attendre(char c);
    // The UTF-8 bytes of a JSON string: a view of the text, or of tampon when it has escapes. ascii
    // tells whether every byte is below 0x80.
    std::string_view chaine(std::string& tampon, bool* ascii = nullptr);
    QString texte();
    // RFC 3339 text, as the store writes it.
    Horodatage horodatage();
    // Passes over any JSON value.
    void sauter(int profondeur = 0);

private:
    void espaces();
    bool mot(std::string_view m);
    bool suitChaine();
    unsigned hexa();
    std::string_view chaineEchappee(const char* debut, std::string& tampon);
    QString texteRecurrent(size_t longueurMax);
    std::string_view nombre(bool& entier);
    qint64 entier();
    double reel();
    bool membreSeul(std::string_view nom);
    Valeur valeur(int profondeur);

    const char* m_p;
    const char* m_fin;
};
