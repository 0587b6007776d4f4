#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>

class BoutonApp;
class Conteneur;
class QLabel;
class QProgressBar;
class SurfaceSignature;

// The view in which a client or an employee signs ("surfaceSignature"), with "Effacer" ("effacer"),
// "Valider" ("valider", replaced by "validationEnCours" while it runs) and the error under the pad
// ("erreurSignature"). Stored mode: the PNG goes to boutiques/{b}/{collection}/{document}/signature.png
// and its address and date onto that document, or, offline, into the pending-operations queue as
// "ajout_signature"; then onSignatureEnregistree runs. Image mode (onSignaturePng given): the PNG is
// handed to the caller and nothing is stored. The container must outlive the view.
class SignaturePadWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignaturePadWidget)

public:
    SignaturePadWidget(Conteneur& conteneur,
                       QString boutiqueId,
                       QString collectionCible,
                       QString documentId,
                       std::function<void()> onSignatureEnregistree = {},
                       std::function<QCoro::Task<>(QByteArray)> onSignaturePng = {},
                       QWidget* parent = nullptr);

    SurfaceSignature* surface() const { return m_controller; }
    // What "Valider" runs; completes when the validation is over.
    QCoro::Task<> valider();

private:
    QCoro::Task<> enregistrer(QByteArray png);
    void afficher();
    // Where the stored signature's message is shown.
    QWidget* ecranQuiReste();

    Conteneur& m_conteneur;
    QString m_boutiqueId;
    QString m_collectionCible;
    QString m_documentId;
    std::function<void()> m_onSignatureEnregistree;
    std::function<QCoro::Task<>(QByteArray)> m_onSignaturePng;
    SurfaceSignature* m_controller = nullptr;
    bool m_enCours = false;
    std::optional<QString> m_erreur;
    QLabel* m_texteErreur = nullptr;
    BoutonApp* m_effacer = nullptr;
    BoutonApp* m_valider = nullptr;
    QProgressBar* m_progression = nullptr;
};
