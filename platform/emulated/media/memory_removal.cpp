// Removing and renaming the entries of a medium in memory. An open file
// keeps its node, so it stays readable once its name is gone, as it would
// on a host folder.
#include "media/memory_medium.h"
#include "platform/pc.h"

namespace emu {

uint16_t MemoryMedium::remove(const MediumPath& dir, const std::string& name, bool is_directory) {
  Node* parent = directory(dir);
  if (parent == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  auto it = parent->children.find(name);
  if (it == parent->children.end()) {
    return is_directory ? DOS_ERR_PATH_NOT_FOUND : DOS_ERR_FILE_NOT_FOUND;
  }
  const Node& node = *it->second;
  if (node.is_directory != is_directory || !node.children.empty()) return DOS_ERR_ACCESS_DENIED;
  parent->children.erase(it);
  parent->name_removed(name);
  return 0;
}

uint16_t MemoryMedium::remove_file(const MediumPath& dir, const std::string& name) {
  return remove(dir, name, false);
}

uint16_t MemoryMedium::remove_directory(const MediumPath& dir, const std::string& name) {
  return remove(dir, name, true);
}

uint16_t MemoryMedium::rename(const MediumPath& dir, const std::string& name,
                              const MediumPath& new_dir, const std::string& new_name) {
  Node* from = directory(dir);
  Node* to = directory(new_dir);
  if (from == nullptr || to == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  auto it = from->children.find(name);
  if (it == from->children.end()) return DOS_ERR_FILE_NOT_FOUND;
  // A directory moves only within its parent, so never into itself.
  if (it->second->is_directory && dir != new_dir) return DOS_ERR_ACCESS_DENIED;
  if (to->children.count(new_name) != 0) return DOS_ERR_ACCESS_DENIED;
  std::shared_ptr<Node> node = it->second;
  from->children.erase(it);
  from->name_removed(name);
  to->children.emplace(new_name, std::move(node));
  to->name_added(new_name);
  return 0;
}

}  // namespace emu
