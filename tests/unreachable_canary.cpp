// Linked into the shipped-symbols test's second link of the program, where
// nothing calls it: the garbage collection must name it, or the test could
// not see any unreachable function at all.
namespace odls {

int UnreachableCanary();
int UnreachableCanary() { return 1; }

}  // namespace odls
