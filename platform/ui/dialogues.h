#pragma once

// Dialogs for the application's views, opened with open() and awaited (no nested event loop). Each has a
// "next answer" seam for tests: a planned answer is taken by the next call, which then shows nothing.
//
//     if (!co_await demanderConfirmation(this, {.titre = "Supprimer", .message = "...", .destructif = true}))
//         co_return;
//     QPointer<MonEcran> moi(this); ... check moi after every co_await.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/erreur.h"

class QDialog;
class QWidget;

// Opens the dialog (open(), no nested loop) and gives its result; Rejected when it is destroyed first.
QCoro::Task<int> ouvrirEtAttendre(QDialog* dialogue);

struct OptionsConfirmation {
    QString titre;
    QString message;
    QString libelleConfirmer = QStringLiteral("Confirmer");
    QString libelleAnnuler = QStringLiteral("Annuler");
    bool destructif = false; // the confirm button is shown in red
};

// True when the user confirmed; false when cancelled, closed, or when the parent went away.
// The dialog (objectName "dialogueConfirmation") has the buttons "boutonConfirmer" and "boutonAnnuler".
QCoro::Task<bool> demanderConfirmation(QWidget* parent, OptionsConfirmation options);
void prevoirReponseConfirmation(bool reponse);

// An image file chosen by the user (PNG, JPEG, WebP, BMP), or none.
QCoro::Task<std::optional<QString>> choisirImage(QWidget* parent,
                                                 QString titre = QStringLiteral("Choisir une image"));
void prevoirImageChoisie(std::optional<QString> chemin);

class ErreurPartage : public Erreur
{
public:
    using Erreur::Erreur;
};

// Desktop form of the share sheet: a save-as dialog for the file, then its folder is opened. Gives the
// path where the file was saved, or none when the user cancelled; throws ErreurPartage when the copy fails.
QCoro::Task<std::optional<QString>> partagerFichier(QWidget* parent, QString cheminFichier);
// The same for bytes not yet on disk: written to a temporary file named nomFichier, then offered as above.
QCoro::Task<std::optional<QString>> partagerOctets(QWidget* parent, QByteArray contenu, QString nomFichier);
void prevoirCheminEnregistrement(std::optional<QString> chemin);
// Test seam: what opens a folder (the desktop's file manager by default).
void definirOuvreurDossier(std::function<void(const QString&)> ouvreur);

// Forgets the planned answers (tests' init()).
void oublierReponsesPrevues();
