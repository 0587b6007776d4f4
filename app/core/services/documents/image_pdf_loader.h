#pragma once

#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QString>

enum class TypeImagePdf { logo, cachet, signature };

enum class CauseEchecImagePdf {
    accesRefuse,
    introuvable,
    reponseInattendue,
    adresseInvalide,
    reseau,
    imageIllisible
};

// "[PDF] Image « logo » non chargée : <cause> (code 404) ... Le PDF est généré sans cette image."; none
// when the address is blank.
std::optional<QString> messageAvertissementImagePdf(CauseEchecImagePdf cause,
                                                    std::optional<int> statutHttp,
                                                    TypeImagePdf type,
                                                    const QString& adresse);

// The image at the address for a PDF document, or none. Never fails: a failure writes its warning
// to the debug log. No request for a blank address; the request has no time limit.
QCoro::Task<std::optional<QImage>> chargerImagePdfDepuisUrl(std::optional<QString> adresse,
                                                            TypeImagePdf type);
