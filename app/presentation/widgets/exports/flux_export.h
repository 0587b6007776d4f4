#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "app/domain/entities/app_resultat_export.h"

class Conteneur;
class QProgressBar;
class QPushButton;
class QWidget;

// The flow of an export centre's buttons, shared by the export centres: one export at a time, the question
// before a large file, the workbook written on a worker, stored once under the storage folder and handed to
// the save dialog. A child of its screen; the screen redraws on etatChange. An export under way when the
// screen closes goes on without question and without message.
class FluxExport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FluxExport)

public:
    using Operation = std::function<QCoro::Task<AppResultatExport>()>;
    // The storage folder at the time of the upload ("boutiques/{id}/exports"); none stores nothing.
    using DossierStockage = std::function<std::optional<QString>()>;

    static const QString typeContenu;

    // messageVide: the message of an export without rows.
    FluxExport(Conteneur& conteneur,
               QWidget* ecran,
               DossierStockage dossier,
               QString messageVide = QStringLiteral("Aucune donnée à exporter sur cette période."));

    // "Exporter " + libelle with the download icon (objectName "export_" + cle): no action while an export
    // runs, a small spinner in place of the icon on the running one.
    QWidget*
    bouton(const QString& libelle, const QString& cle, std::function<void()> action, QWidget* parent);

    QCoro::Task<> exporter(Operation operation, QString cle, QString cleFichier);

    const std::optional<QString>& enCours() const { return m_enCours; }
    const std::optional<QString>& message() const { return m_message; }

signals:
    void etatChange();

private:
    struct Bouton {
        QString cle;
        QPushButton* bouton;
        QProgressBar* indicateur;
    };

    void definirEnCours(std::optional<QString> cle);
    void definirMessage(std::optional<QString> message);

    Conteneur& m_conteneur;
    QWidget* m_ecran;
    DossierStockage m_dossier;
    QString m_messageVide;
    std::optional<QString> m_enCours;
    std::optional<QString> m_message;
    std::vector<Bouton> m_boutons;
};
