# A run whose layers ask for another scene, a style and display options leaves the user's own scene,
# style and display options in place when it ends, whatever they were.
require_relative 'check'

KEYS = %w[DisplaySketchAxes HideConstructionGeometry DisplaySectionCuts DisplaySectionPlanes].freeze

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
check(LimnexTest.add_layer(12, 'Scene probe'), 'add the scene layer')
check(LimnexTest.add_layer(14, 'Style probe'), 'add the style layer')

def settings(model)
  ro = model.rendering_options
  [model.pages.to_a.index(model.pages.selected_page), model.styles.selected_style.name,
   model.shadow_info['DisplayShadows']] + KEYS.map { |k| ro[k] }
end

def apply(model, page, style, shadows, *options)
  model.pages.selected_page = model.pages[page]
  model.styles.selected_style = model.styles.to_a.find { |s| s.name == style }
  model.shadow_info['DisplayShadows'] = shadows
  KEYS.zip(options).each { |k, v| model.rendering_options[k] = v if model.rendering_options.has_key?(k) }
end

# The settings as this host holds them: an option it does not have (section cuts before 15) reads as nil.
def held(model, user)
  user.each_with_index.map { |v, i| i >= 3 && !model.rendering_options.has_key?(KEYS[i - 3]) ? nil : v }
end

[[0, 'Dusk', false, false, true, true, true],
 [1, 'Default Style', true, false, false, true, false]].each do |user|
  apply(model, *user)
  expected = held(model, user)
  check_equal(expected, settings(model), 'the user\'s settings as made')
  take_trail
  LimnexTest.select_tool('Limnex', false)
  # With automatic update off the run is the user's update command.
  LimnexTest.force_update if ENV['LIMNEX_TEST_MANUAL']
  seen = []
  check(Hostsim.run_until(15) { seen.concat(take_trail); LimnexTest.processor[0] == 4 && seen.size >= 2 },
        "no finished run: #{LimnexTest.processor} #{seen}")
  # While the layers ran the host showed what they asked for; hosts before 15 keep their section planes
  # and have no section cuts.
  cuts, planes = Sketchup.version.to_i >= 15 ? [0, 0] : [0, user[6] ? 1 : 0]
  check_equal(['scene 2', 'style Blueprint DisplaySketchAxes=1 HideConstructionGeometry=0 ' \
               "DisplaySectionCuts=#{cuts} DisplaySectionPlanes=#{planes} DisplayShadows=1"],
              seen.grep(/^(scene|style) /), 'what the layers saw')
  ticks(5)
  check_equal(expected, settings(model), 'the user\'s settings after the run')
  check_equal(4, LimnexTest.processor[0], 'no other run started')
  check(model.tools.active_tool, 'the run\'s own changes leave the tool selected')
end
puts 'scene_restore ok'
