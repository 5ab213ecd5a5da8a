#pragma once

#include <QList>
#include <QString>

// The four files the wizard installs, with their target names and resource paths, in the order
// that Import queues them with both plates checked.
struct PayloadFile
{
    QString target;
    QString resource;
};

inline const QList<PayloadFile>& payloadFiles()
{
    static const QList<PayloadFile> files {
        { QStringLiteral("\\Plates\\P38Q-02-0201.PlateDefinition"), QStringLiteral(":/assets/PlateDefinitions/P38Q-02-0201.PlateDefinition") },
        { QStringLiteral("\\Help\\P38Q-02 User Guide.pdf"), QStringLiteral(":/assets/UserManuals/P38Q-02 User Guide.pdf") },
        { QStringLiteral("\\Plates\\K12R-07-0201.PlateDefinition"), QStringLiteral(":/assets/PlateDefinitions/K12R-07-0201.PlateDefinition") },
        { QStringLiteral("\\Help\\K12R-07 User Guide.pdf"), QStringLiteral(":/assets/UserManuals/K12R-07 User Guide.pdf") },
    };
    return files;
}
