/*
 * Declares two pairs of coroutines for a sale's ticket and invoice: in each pair one yields the
 * laid-out document and the other the file's bytes, so a layout can be had without saving it.
 * Loading the theme and the images is asynchronous too, while the element builders are plain
 * functions that take images already loaded. Every member is static, so no state is kept from one
 * document to the next, and a document's colours and currency travel as parameters.
 */
#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include "app/core/services/image_pdf_loader.h"
#include "platform/values/nombre.h"
#include "platform/pdf/element_pdf.h"

// Incomplete types here: a caller that passes or receives them by value has to include their
// definitions itself.
class DocumentPdf;
class ThemePdf;
struct AppDevise;
struct AppInfosFacturation;
struct AppVenteResume;
struct LigneRecapTotaux;
class Carte;

// The builders of the system's PDF documents: ready records in, the PDF file's bytes out. They read
// nothing from the backend and store, print or share nothing. Everything but the builders is private
// to them (and to the thermal receipt, which shares _libelleMode).
class PdfGenerationService final
{
public:
    // The records come by value because a coroutine keeps such parameters in its own frame, where
    // they outlive the caller's temporaries across a suspension.
    static QCoro::Task<QByteArray> genererTicket(AppDevise devise,
                                                 AppInfosFacturation infos,
                                                 QString nomBoutique,
                                                 QString libelleClient,
                                                 AppVenteResume vente);
    // The client's e-mail, name and phone share one type, so swapped arguments still compile: the
    // e-mail comes second, the name and phone after the shop's name.
    static QCoro::Task<QByteArray> genererFacture(AppDevise devise,
                                                  std::optional<QString> emailClient,
                                                  AppInfosFacturation infos,
                                                  QString nomBoutique,
                                                  std::optional<QString> nomClient,
                                                  std::optional<QString> telephoneClient,
                                                  AppVenteResume vente,
                                                  std::optional<QString> signatureUrl = std::nullopt,
                                                  std::optional<QDateTime> signatureDate = std::nullopt);

    // The laid-out documents of the two builders, before saving.
    static QCoro::Task<DocumentPdf> _construireTicket(AppDevise devise,
                                                      AppInfosFacturation infos,
                                                      QString nomBoutique,
                                                      QString libelleClient,
                                                      AppVenteResume vente);
    // Same parameters and order as genererFacture but without defaults, so a call has to pass the
    // signature's address and date even when there are none.
    static QCoro::Task<DocumentPdf> _construireFacture(AppDevise devise,
                                                       std::optional<QString> emailClient,
                                                       AppInfosFacturation infos,
                                                       QString nomBoutique,
                                                       std::optional<QString> nomClient,
                                                       std::optional<QString> telephoneClient,
                                                       AppVenteResume vente,
                                                       std::optional<QString> signatureUrl,
                                                       std::optional<QDateTime> signatureDate);

    // The thermal receipt uses this as well, so a changed label also shows there.
    static QString _libelleMode(const QString& mode);
    static QString _libelleStatutDevis(const QString& statut);
    static QString _libelleStatutBcClient(const QString& statut);
    // 05/03/2024 07:04
    static QString _formaterDate(const QDateTime& date);
    // 05/03/2024
    static QString _formaterDateCourte(const QDateTime& date);

    // The header and the line table both take this set, so handing them the same value keeps their
    // colours in step.
    struct _CouleursDocument {
        QColor fond;
        QColor texteSurFond;
        QColor accent;
    };
    static _CouleursDocument _couleursDocument(const AppInfosFacturation& infos);

    static QCoro::Task<ThemePdf> _chargerTheme();
    // Optional on both sides: a missing address is an accepted input, and the caller has to test
    // the image before drawing it. An image that is not a logo needs its type named.
    static QCoro::Task<std::optional<QImage>> _chargerImageDepuisUrl(std::optional<QString> adresse,
                                                                     TypeImagePdf type = TypeImagePdf::logo);
    static ElementPdf _cellule(const QString& texte);
    static ElementPdf _celluleEnTete(const QString& texte, QColor couleurTexte = Qt::white);
    static ElementsPdf _recapWidgets(const QList<LigneRecapTotaux>& lignes, const AppDevise& devise);
    static ElementPdf _ligneRecap(const QString& libelle, Nombre montant, const AppDevise& devise, bool gras = false);
    static ElementsPdf _recapTicket(const QList<LigneRecapTotaux>& lignes, const AppDevise& devise);
    // Empty when there is no address or its image fails.
    static QCoro::Task<ElementsPdf> _blocSignature(std::optional<QString> adresse, std::optional<QDateTime> date);

    // The common pieces of the A4 business documents.
    static ElementsPdf _enTeteDocument(const QString& nomBoutique,
                                       ElementsPdf lignesContact,
                                       const std::optional<QImage>& logo,
                                       const _CouleursDocument& couleurs);
    // Just the name is required; the e-mail and the phone may each be absent.
    static ElementPdf _boiteClient(const QString& nom,
                                   const std::optional<QString>& email,
                                   const std::optional<QString>& telephone);
    static ElementsPdf _notes(const QString& notes);
    static ElementsPdf _piedConditions(ElementsPdf textes);
    // The lines arrive as maps keyed by text, so the compiler does not catch a wrong or renamed
    // key.
    static ElementPdf _tableauLignes(const QList<Carte>& lignes,
                                     bool avecTva,
                                     const QString& modePrix,
                                     const AppDevise& devise,
                                     const _CouleursDocument& couleurs);

    // Static members declared here need a single definition in a source file. A static object of
    // another source file should not read them while it is being initialised, as the order between
    // files is not fixed.
    static const QColor bleuPrincipal;
    static const QColor jauneSecondaire;
    static const QColor grisClair;
    static const QColor grisFonce;
};
