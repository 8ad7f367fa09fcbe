/*
 * Leads from a machine model's display name to its built-in configuration.
 * FindBuiltInConfiguration turns the name into an id, and LoadBuiltInConfiguration turns the id
 * into the bytes of a document compiled into the program. Both draw on the one table below, so a
 * model is added there and needs a matching resource.
 */
#include "machine/catalogue/MachineModels.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace velmora::machine {

namespace {

// Row order matters: ConfigurationPresenter takes list entry n from row n - 1, because entry 0 is
// "None".
constexpr std::array<MachineModel, 18> kModels{{
    {"TR-11", 8020, 8012},
    {"TR-12", 8022, 8014},
    {"TR-21", 8032, 8027},
    {"TR-22", 8034, 8029},
    {"TR-24", 8036, 8031},
    {"TR-31", 8057, 8047},
    {"TR-32", 8058, 8048},
    {"TR-34", 8059, 8049},
    {"TR-41", 8060, 8050},
    {"TR-42", 8061, 8051},
    {"TR-44", 8062, 8052},
    {"TR-51", 8063, 8053},
    {"TR-52", 8064, 8054},
    {"TR-54", 8065, 8055},
    {"TR-60", 8066, 8056},
    {"KV-11", 8024, 8016},
    {"KV-21", 8025, 8017},
    {"KV-22", 8026, 8018},
}};

} // namespace

std::span<const MachineModel> MachineModels() {
    return kModels;
}

MachineModelMap::MachineModelMap() {
    for (const auto& model : kModels) {
        ids_.insert(QByteArray(model.displayName), model.configurationId);
    }
}

std::optional<int> MachineModelMap::Find(const QByteArray& displayName) const {
    const auto found = ids_.constFind(displayName);
    return found == ids_.constEnd() ? std::nullopt : std::optional(found.value());
}

std::optional<int> FindBuiltInConfiguration(const QString& displayName) {
    // Built on the first call and kept, so later calls only look the name up.
    static const MachineModelMap map;
    return map.Find(displayName.toLocal8Bit());
}

std::optional<QByteArray> LoadBuiltInConfiguration(int configurationId) {
    const auto* model =
        std::find_if(kModels.begin(), kModels.end(), [configurationId](const MachineModel& m) {
            return m.configurationId == configurationId;
        });
    if (model == kModels.end()) {
        return std::nullopt;
    }
    // The display name is also the resource's file name: id 8012 finds TR-11 and opens
    // :/models/TR-11.configxml. Renaming a model therefore means renaming its resource too.
    QFile resource(QStringLiteral(":/models/%1.configxml").arg(QLatin1String(model->displayName)));
    if (!resource.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return resource.readAll();
}

} // namespace velmora::machine
