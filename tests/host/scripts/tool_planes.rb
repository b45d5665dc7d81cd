# The projection handed to the processor is the host's, whether it comes from the fixed-function matrix
# (host 16) or from the program's uniforms (host 21), for perspective and parallel cameras alike.
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
check(LimnexTest.add_layer(1, 'Still'), 'add a layer')
view = model.active_view
LimnexTest.select_tool('Limnex', false)

[true, false].each do |perspective|
  unless perspective
    camera = view.camera
    view.camera = Sketchup::Camera.new(camera.eye, camera.target, camera.up, false)
  end
  check(Hostsim.run_until(10) { LimnexTest.processor[0] == 4 && !view.hostsim_invalid? },
        "no finished run: #{LimnexTest.processor}")
  proj, = view.matrices(view.vpwidth.to_f / view.vpheight)
  near, far = if perspective
                n = proj[14] / (proj[10] - 1)
                [n, (proj[10] - 1) * n / (proj[10] + 1)]
              else
                [(proj[14] + 1) / proj[10], (proj[14] - 1) / proj[10]]
              end
  got = LimnexTest.planes
  check((got[0] - near).abs <= 1e-3 * near.abs && (got[1] - far).abs <= 1e-3 * far.abs,
        "planes #{got.inspect}, the host's #{[near, far].inspect} (perspective #{perspective})")
end
puts 'tool_planes ok'
