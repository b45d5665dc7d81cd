# The projection handed to the processor is the host's, whether it comes from the fixed-function matrix
# (host 16) or from the program's uniforms (host 21).
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
check(LimnexTest.add_layer(1, 'Still'), 'add a layer')
LimnexTest.select_tool('Limnex', false)
check(Hostsim.run_until(10) { LimnexTest.processor[0] == 4 }, "no finished run: #{LimnexTest.processor}")
view = model.active_view
proj, = view.matrices(view.vpwidth.to_f / view.vpheight)
near = proj[14] / (proj[10] - 1)
far = (proj[10] - 1) * near / (proj[10] + 1)
got = LimnexTest.planes
check((got[0] - near).abs <= 1e-3 * near && (got[1] - far).abs <= 1e-3 * far,
      "planes #{got.inspect}, the host's #{[near, far].inspect}")
puts 'tool_planes ok'
