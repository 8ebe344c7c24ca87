// The resource library needs one translation unit of its own; the compiled-in
// files are added to it by the build.
namespace tolva {
int resourcesAnchor() { return 0; }
}  // namespace tolva
