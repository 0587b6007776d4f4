/*
 * Runs confirmation and file dialogs as coroutines, without a nested event loop. Each request
 * first looks for a planned answer in a process-wide queue for its kind and creates a dialog only
 * when there is none. ouvrirEtAttendre() does the waiting for all of them and turns the dialog's
 * destruction into a rejection. Sharing bytes goes through a temporary file and then follows the
 * same path as sharing a file.
 */
#include "platform/ui/dialogues.h"

#include <deque>

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/state/flux.h"

namespace
{

// Each type T gets its own queue, which is why the two file dialogs wrap the same optional path in
// separate structs.
template <typename T> std::deque<T>& prevues()
{
    static std::deque<T> d;
    return d;
}

// Takes the oldest planned answer of its type into sortie, when there is one.
template <typename T> bool prendre(T& sortie)
{
    auto& d = prevues<T>();
    if (d.empty()) {
        return false;
    }
    sortie = std::move(d.front());
    d.pop_front();
    return true;
}

// Planned answers of the file dialogs, apart from each other.
struct ImagePrevue {
    // No path stands for a cancelled dialog, which differs from an empty queue, where the real
    // dialog opens.
    std::optional<QString> chemin;
};
struct EnregistrementPrevu {
    std::optional<QString> chemin;
};

std::function<void(const QString&)>& ouvreurDossier()
{
    static std::function<void(const QString&)> o;
    return o;
}

} // namespace

// Opens the dialog and gives its result code, or Rejected if it is destroyed first, for instance
// with its parent. The caller keeps ownership and must hold a QPointer to know whether the dialog
// still exists afterwards.
QCoro::Task<int> ouvrirEtAttendre(QDialog* dialogue)
{
    // Shared with the handlers, so the emitter stays valid for the deferred emission whatever
    // becomes of the coroutine.
    const auto fin = std::make_shared<Emetteur<int>>();
    const auto finie = QObject::connect(dialogue, &QDialog::finished, dialogue,
                                        [fin](int resultat) { fin->emettre(resultat); });
    // destroyed() comes from inside the widget's destructor: the caller resumes once it is over, when
    // its QPointer reads null.
    const auto detruite = QObject::connect(dialogue, &QObject::destroyed, dialogue, [fin]() {
        QTimer::singleShot(0, [fin] { fin->emettre(QDialog::Rejected); });
    });
    QPointer<QObject> vivant(dialogue);
    // Listening starts before the dialog opens, so a result cannot come too early to be heard.
    QCoro::Task<int> attente = fin->flux().premier();
    dialogue->open();
    const int resultat = co_await std::move(attente);
    // A living dialog will be destroyed later by its caller; without these disconnections that
    // would emit again for a wait already over.
    if (vivant) {
        QObject::disconnect(finie);
        QObject::disconnect(detruite);
    }
    co_return resultat;
}

// True only for an explicit acceptance: cancelling, closing the dialog or losing the parent all
// give false. The options are taken by value because the coroutine outlives the call expression.
QCoro::Task<bool> demanderConfirmation(QWidget* parent, OptionsConfirmation options)
{
    bool prevue = false;
    if (prendre(prevue)) {
        co_return prevue;
    }
    QPointer<QDialog> dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogueConfirmation"));
    dialogue->setWindowTitle(options.titre);
    auto* disposition = new QVBoxLayout(dialogue);
    auto* message = new QLabel(options.message, dialogue);
    message->setObjectName(QStringLiteral("messageConfirmation"));
    message->setWordWrap(true);
    disposition->addWidget(message);
    auto* boutons = new QDialogButtonBox(dialogue);
    auto* annuler = boutons->addButton(options.libelleAnnuler, QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    auto* confirmer = boutons->addButton(options.libelleConfirmer, QDialogButtonBox::AcceptRole);
    confirmer->setObjectName(QStringLiteral("boutonConfirmer"));
    if (options.destructif) {
        confirmer->setStyleSheet(QStringLiteral("background: #C62828; color: white;"));
    }
    // Pressing Enter activates this button.
    confirmer->setDefault(true);
    QObject::connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
    disposition->addWidget(boutons);

    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (dialogue) {
        // Deletion is deferred because this code can be running inside the dialog's own finished
        // signal.
        dialogue->deleteLater();
    }
    co_return resultat == QDialog::Accepted;
}

void prevoirReponseConfirmation(bool reponse)
{
    prevues<bool>().push_back(reponse);
}

// Gives the chosen path, or none when the dialog is cancelled or destroyed. A planned answer is
// returned as it is, without checking that the file exists.
QCoro::Task<std::optional<QString>> choisirImage(QWidget* parent, QString titre)
{
    ImagePrevue prevue;
    if (prendre(prevue)) {
        co_return prevue.chemin;
    }
    QPointer<QFileDialog> dialogue =
        new QFileDialog(parent, titre, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    dialogue->setObjectName(QStringLiteral("dialogueChoixImage"));
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    std::optional<QString> choix;
    if (dialogue) {
        // The selection has to be read while the dialog exists, hence the test on the QPointer
        // before it.
        if (resultat == QDialog::Accepted && !dialogue->selectedFiles().isEmpty()) {
            choix = dialogue->selectedFiles().constFirst();
        }
        dialogue->deleteLater();
    }
    co_return choix;
}

void prevoirImageChoisie(std::optional<QString> chemin)
{
    prevues<ImagePrevue>().push_back(ImagePrevue{std::move(chemin)});
}

// Copies the file to the chosen place, opens the folder that holds it and returns the absolute
// path of the copy. None means cancelled, and then nothing is copied or opened; a failed
// replacement or copy throws ErreurPartage.
QCoro::Task<std::optional<QString>> partagerFichier(QWidget* parent, QString cheminFichier)
{
    const QFileInfo source(cheminFichier);
    std::optional<QString> destination;
    EnregistrementPrevu prevu;
    if (prendre(prevu)) {
        destination = prevu.chemin;
    } else {
        QPointer<QFileDialog> dialogue =
            new QFileDialog(parent, QStringLiteral("Enregistrer le fichier"),
                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                QLatin1Char('/') + source.fileName());
        dialogue->setObjectName(QStringLiteral("dialoguePartage"));
        dialogue->setAcceptMode(QFileDialog::AcceptSave);
        dialogue->setFileMode(QFileDialog::AnyFile);
        const int resultat = co_await ouvrirEtAttendre(dialogue);
        if (dialogue) {
            if (resultat == QDialog::Accepted && !dialogue->selectedFiles().isEmpty()) {
                destination = dialogue->selectedFiles().constFirst();
            }
            dialogue->deleteLater();
        }
    }
    if (!destination) {
        co_return std::nullopt;
    }
    const QString cible = QFileInfo(*destination).absoluteFilePath();
    // Choosing the source itself skips the copy; otherwise the removal below would delete the only
    // file. The folder is still opened.
    if (cible != source.absoluteFilePath()) {
        // QFile::copy() never overwrites, so an existing target has to be removed first.
        if (QFile::exists(cible) && !QFile::remove(cible)) {
            throw ErreurPartage(QStringLiteral("Impossible de remplacer %1.").arg(cible));
        }
        if (!QFile::copy(source.absoluteFilePath(), cible)) {
            throw ErreurPartage(QStringLiteral("Impossible d'enregistrer le fichier dans %1.").arg(cible));
        }
    }
    const QString dossier = QFileInfo(cible).absolutePath();
    if (ouvreurDossier()) {
        ouvreurDossier()(dossier);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(dossier));
    }
    co_return cible;
}

QCoro::Task<std::optional<QString>> partagerOctets(QWidget* parent, QByteArray contenu, QString nomFichier)
{
    // The temporary folder lives in the coroutine until the sharing has ended, then is deleted
    // with its content. The path returned to the caller is the chosen destination.
    QTemporaryDir dossier;
    const QString chemin = QDir(dossier.path()).filePath(nomFichier);
    QFile fichier(chemin);
    // A short write counts as a failure, so a truncated file is not offered.
    if (!dossier.isValid() || !fichier.open(QIODevice::WriteOnly) ||
        fichier.write(contenu) != contenu.size()) {
        throw ErreurPartage(QStringLiteral("Impossible d'écrire le fichier %1.").arg(chemin));
    }
    // Closing flushes the buffered bytes before the file is copied by its path.
    fichier.close();
    // Awaiting here, and not just handing on the task, keeps the temporary folder alive while the
    // dialog is open.
    co_return co_await partagerFichier(parent, chemin);
}

// Queued answers are used in order, one for each partagerFichier() call, including those made by
// partagerOctets().
void prevoirCheminEnregistrement(std::optional<QString> chemin)
{
    prevues<EnregistrementPrevu>().push_back(EnregistrementPrevu{std::move(chemin)});
}

void definirOuvreurDossier(std::function<void(const QString&)> ouvreur)
{
    ouvreurDossier() = std::move(ouvreur);
}

// Empties the three queues so that an unused answer cannot serve a later request. The folder
// opener is not reset; passing an empty function to definirOuvreurDossier() does that.
void oublierReponsesPrevues()
{
    prevues<bool>().clear();
    prevues<ImagePrevue>().clear();
    prevues<EnregistrementPrevu>().clear();
}
