#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/core/models/video_preselectionne.h"
#include "platform/state/flux.h"

class AppTextField;
class Conteneur;
class PrimaryButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

// One welcome-video section of the path settings, editing `video_preselectionne` or `video_dealer`
// (champ): filled from the first value of its stream, the stored state following every value; the
// save checks the address before any write and blocks the controls while it runs.
class SectionVideoParcours final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionVideoParcours)

public:
    SectionVideoParcours(Conteneur& conteneur, const QString& titre, const QString& champ, QWidget* parent);

private:
    void recevoir(const VideoPreselectionne& video);
    void definirEnregistrement(bool enCours);
    static QCoro::Task<> _enregistrer(QPointer<SectionVideoParcours> section);

    QPointer<Conteneur> m_conteneur;
    QString m_champ;
    AppTextField* m_adresse = nullptr;
    QPlainTextEdit* m_texte = nullptr;
    QCheckBox* m_afficher = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_succes = nullptr;
    PrimaryButton* m_enregistrer = nullptr;
    bool m_rempli = false;
    Abonnement m_abonnement;
};
